// The enrolment list into the register: GBK read right, the same list twice, a new year's list
// that moves a family and leaves a member out, refused families reported with their codes, and
// a file cut short refused before anything is written.
#include <iconv.h>
#include <sys/wait.h>

#include "ExchangeTestSupport.h"
#include "exchange/MemberImport.h"

namespace {

const char* kHeader = "医疗证号,个人序号,姓名,性别,出生日期,身份证号,与户主关系,户主姓名,家庭住址,家庭属性,参合年度\n";

// Two families of 2026: C100 with three members, C200 with one.
const char* k2026 = "C100,1,张大山,男,1960-03-02,320101196003021234,户主,张大山,东山镇东街村3组,01,2026\n"
                    "C100,2,李秀兰,女,1962-07-15,32010119620715232X,配偶,张大山,东山镇东街村3组,01,2026\n"
                    "C100,3,张小明,男,1990-01-09,,子,张大山,东山镇东街村3组,01,2026\n"
                    "C200,1,王小二,男,1985-11-30,,户主,王小二,\"西山村,5组\",低保户,2026\n";

class MemberImport : public xt::TExchangeTest {
protected:
    // The import looks categories up in this table, so it must be filled first. The lists give a
    // category either as its code (01) or as its name (低保户, stored as 02).
    MemberImport()
    {
        db_->Conn().Exec(" insert into p_HomeProperty values('01','五保户') ");
        db_->Conn().Exec(" insert into p_HomeProperty values('02','低保户') ");
    }

    exchange::TMemberImportCounts Import(const std::string& path, exchange::TEncoding e = exchange::TEncoding::Detect)
    {
        return exchange::ImportMembers(*data_, path, e);
    }
    // Every member and enrolment, one line each, in key order.
    std::string Register()
    {
        // Style 126 is ISO 8601, and varchar(10) keeps just the date, as in 1962-07-15. Members
        // come first and enrolments after them, so "C100|3|2026|" can match only an enrolment
        // line. With both tables empty the result is an empty string.
        return Rows({" select CoopMedCode,IDNo,Name,Sex,convert(varchar(10),BirthDay,126),IdCardNo,"
                     "RelationName,isHouseHolder,Address,HomeProperty from p_CbNhGrXx order by CoopMedCode,IDNo",
                     " select CoopMedCode,IDNo,CbYear from p_CbNhCbNd order by CoopMedCode,IDNo,CbYear"});
    }
};

std::string ToGbk(const std::string& utf8)
{
    iconv_t cd = iconv_open("GBK", "UTF-8");
    // Twice the input's bytes is always room enough, since a GBK character takes at most two bytes
    // and a UTF-8 one at least one. iconv counts outLeft down as it writes, so the resize below
    // cuts the unused tail.
    std::string out(utf8.size() * 2, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size(), outLeft = out.size();
    char* to = out.data();
    iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

TEST_F(MemberImport, AListInGbkOrUtf8ReadsTheSameAndTwiceChangesNothing)
{
    const auto counts = Import(Write("gbk.csv", ToGbk(std::string(kHeader) + k2026)));
    // Two families, four members added and four enrolments added. Importing the same list again
    // moves the four members to the unchanged count and adds no enrolment.
    EXPECT_EQ(counts, (exchange::TMemberImportCounts{2, 4, 0, 0, 4, 0}));
    const std::string fromGbk = Register();
    EXPECT_NE(fromGbk.find("C100|2|李秀兰|女|1962-07-15|32010119620715232X|配偶|2|东山镇东街村3组|01|"),
              std::string::npos)
        << fromGbk;
    // The missing identity number shows as an empty cell, the quoted comma stays inside the
    // address, and the category name has become its code.
    EXPECT_NE(fromGbk.find("C200|1|王小二|男|1985-11-30||户主|1|西山村,5组|02|"), std::string::npos) << fromGbk;

    // The same list in UTF-8 with a BOM, and the GBK one stated: nothing changes.
    EXPECT_EQ(Import(Write("utf8.csv", "\xEF\xBB\xBF" + std::string(kHeader) + k2026)),
              (exchange::TMemberImportCounts{2, 0, 0, 4, 0, 0}));
    EXPECT_EQ(Import((dir_ / "gbk.csv").string(), exchange::TEncoding::Gbk),
              (exchange::TMemberImportCounts{2, 0, 0, 4, 0, 0}));
    EXPECT_EQ(Register(), fromGbk);
    // The report is written even when nothing was refused, and then holds just the BOM and its
    // heading line.
    EXPECT_EQ(Report("gbk.csv"), "\xEF\xBB\xBF代码,位置,原因\n");
}

TEST_F(MemberImport, ANewYearsListUpdatesMovedMembersAndDeletesNoOne)
{
    Import(Write("2026.csv", std::string(kHeader) + k2026));
    // 2027: C100 moved and became 五保户... 低保户; 张小明 left out; C200 as it was.
    const auto counts = Import(
        Write("2027.csv", std::string(kHeader) +
                              "C100,1,张大山,男,1960-03-02,320101196003021234,户主,张大山,东山镇南街村1组,02,2027\n"
                              "C100,2,李秀兰,女,1962-07-15,32010119620715232X,配偶,张大山,东山镇南街村1组,02,2027\n"
                              "C200,1,王小二,男,1985-11-30,,户主,王小二,\"西山村,5组\",02,2027\n"));
    // All three listed members count as updated and gain an enrolment, C200 too, although its
    // address and category are the same as before.
    EXPECT_EQ(counts, (exchange::TMemberImportCounts{2, 0, 3, 0, 3, 0}));
    const std::string after = Register();
    EXPECT_NE(after.find("C100|1|张大山|男|1960-03-02|320101196003021234|户主|1|东山镇南街村1组|02|"),
              std::string::npos);
    // The member left out keeps the old address and category and the 2026 enrolment, and gets none
    // for 2027, even though the rest of the family moved.
    EXPECT_NE(after.find("C100|3|张小明|男|1990-01-09||子|2|东山镇东街村3组|01|"), std::string::npos) << after;
    EXPECT_NE(after.find("C100|3|2026|"), std::string::npos);
    EXPECT_EQ(after.find("C100|3|2027|"), std::string::npos);
    EXPECT_NE(after.find("C200|1|2027|"), std::string::npos);
}

TEST_F(MemberImport, ARefusedFamilyIsReportedWithItsCodeAndTheOthersGoIn)
{
    struct Case {
        const char* name;
        std::string badRow;  // the second row of family C300
        const char* code;
    };
    const Case cases[] = {
        {"unknown category", "C300,2,周芳,女,1970-01-01,,配偶,周强,某村,09,2026\n", "UNKNOWN_CATEGORY"},
        {"malformed date", "C300,2,周芳,女,1970-13-01,,配偶,周强,某村,01,2026\n", "MALFORMED"},
        {"malformed number", "C300,二,周芳,女,1970-01-01,,配偶,周强,某村,01,2026\n", "MALFORMED"},
        {"duplicate line", "C300,1,周强,男,1968-05-05,,户主,周强,某村,01,2026\n", "DUPLICATE"},
        {"another head", "C300,2,周芳,女,1970-01-01,,配偶,周刚,某村,01,2026\n", "MALFORMED"},
    };
    // The database is kept from case to case: the first adds C100 and C200, and the later ones
    // meet them again, so Families stays 2 throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("bad.csv", std::string(kHeader) + k2026 +
                                                      "C300,1,周强,男,1968-05-05,,户主,周强,某村,01,2026\n" + c.badRow);
        const auto counts = Import(path);
        EXPECT_EQ(counts.RefusedFamilies, 1);
        EXPECT_EQ(counts.Families, 2);
        // The family's first row is valid in each case, so a count of zero shows that one bad row
        // keeps the whole family out.
        EXPECT_EQ(db_->Conn().Query(" select count(*) from p_CbNhGrXx where CoopMedCode='C300'").Cell(0, 0).AsInteger(),
                  0);
        const std::string report = Report("bad.csv");
        EXPECT_NE(report.find(std::string(c.code) + ",第7行（医疗证号C300）,"), std::string::npos) << report;
    }
}

TEST_F(MemberImport, AFileCutInTheMiddleOfALineIsRefusedWithItsLineBeforeAnyWrite)
{
    const std::string whole = std::string(kHeader) + k2026;
    for (const std::string& cut :
         std::vector<std::string>{whole.substr(0, whole.size() - 6),             // in the last field
                                  whole.substr(0, whole.find("西山村") + 4)}) {  // inside a quote
        try {
            Import(Write("cut.csv", cut));
            ADD_FAILURE() << "a cut file went in";
        } catch (const exchange::EFileRefused& e) {
            EXPECT_EQ(e.Line(), 5);
            EXPECT_NE(std::string(e.what()).find("第5行"), std::string::npos) << e.what();
        }
        // C100's lines were complete, so an empty register shows that the file is refused as a
        // whole and not from the broken line on.
        EXPECT_EQ(Register(), "");
    }
    EXPECT_THROW(Import(Write("header.csv", "医疗证号,姓名\nC1,张三\n")), exchange::EFileRefused);
    // A stated encoding is not second-guessed: the same bytes that detection reads as GBK are
    // refused when called UTF-8.
    EXPECT_THROW(Import(Write("gbk-as-utf8.csv", ToGbk(whole)), exchange::TEncoding::Utf8), exchange::EFileRefused);
}

TEST_F(MemberImport, TheAdminToolImportsAndReportsWhereTheRefusalsAre)
{
    const std::string path = Write("list.csv", std::string(kHeader) + k2026);
    // The quotes keep the shell from splitting the target or the path, and 2>&1 brings error
    // output into the text shown on failure.
    const std::string command = std::string(MHOSP_SQL) + " '" + db_->Target() + "' import members '" + path + "' 2>&1";
    FILE* out = popen(command.c_str(), "r");
    std::string printed;
    // The output is read to its end before pclose waits for the tool, which could otherwise block
    // on a full pipe.
    for (char buffer[256]; fgets(buffer, sizeof buffer, out);) printed += buffer;
    EXPECT_EQ(WEXITSTATUS(pclose(out)), 0) << printed;
    EXPECT_NE(printed.find("2 families: 4 members added"), std::string::npos) << printed;
    EXPECT_NE(Register().find("C200|1|2026|"), std::string::npos);
}

}  // namespace
