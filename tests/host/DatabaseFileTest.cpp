// The files the host may be pointed at, through its own open path: each is opened or refused
// with a message that names the fault; nothing is made up without the user's word.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "HostTestSupport.h"
#include "engine/Database.h"
#include "engine/Schema.h"

namespace ht {
namespace {

std::string InFolder(const QTemporaryDir& folder, const char* name)
{
    return folder.filePath(QString::fromUtf8(name)).toStdString();
}

void MakeSchemeFile(const std::string& path, const char* sqlite = nullptr)
{
    auto db = engine::OpenDatabase(path, engine::CreateSchema::IfNew);
    if (sqlite) db->ExecSqlite(sqlite);
}

void WriteBytes(const std::string& path, const std::string& bytes, std::streamoff at = 0)
{
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!f) f.open(path, std::ios::out | std::ios::binary);
    f.seekp(at);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct TFileCase {
    const char* Name;
    std::function<void(const std::string& path)> Make;
    std::string Refusal;  // a piece of the message's first line; "" when the file opens
};

class DatabaseFile : public ::testing::TestWithParam<TFileCase> {
protected:
    QTemporaryDir folder;
    std::string path = InFolder(folder, "scheme.db");
};

TEST_P(DatabaseFile, OpensOrIsRefusedNamingTheFault)
{
    GetParam().Make(path);
    HostOptions options;
    options.Database = QString::fromStdString(path);
    auto open = [&] { HostProgram program(options, [](const ShownBox&) { return IDNO; }); };
    if (GetParam().Refusal.empty()) {
        EXPECT_NO_THROW(open());
        return;
    }
    try {
        open();
        FAIL() << "opened";
    } catch (const std::exception& e) {
        // The box shows the first line: what is wrong with the file and what to do, in Chinese.
        const std::string what = e.what();
        const std::string shown = what.substr(0, what.find('\n'));
        EXPECT_NE(shown.find(GetParam().Refusal), std::string::npos) << what;
        EXPECT_NE(shown.find(path), std::string::npos) << "names the file: " << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseFile,
    ::testing::Values(
        TFileCase{"Sound", [](const std::string& p) { MakeSchemeFile(p); }, ""},
        TFileCase{"MissingAndNotToBeCreated", [](const std::string&) {}, "不存在。请检查路径；新建数据库：mhosp-sql "},
        TFileCase{"Empty", [](const std::string& p) { WriteBytes(p, ""); },
                  "是空文件，其中没有合作医疗数据库。建立数据库：mhosp-sql "},
        TFileCase{"NotADatabase", [](const std::string& p) { WriteBytes(p, "[system]\nconnStyle=1\n"); },
                  "不是完好的数据库（已损坏，或不是数据库文件），请从备份恢复。"},
        // Pages of the tables overwritten: SQLite's quick_check finds them.
        TFileCase{"DamagedPages",
                  [](const std::string& p) {
                      MakeSchemeFile(p);
                      for (std::streamoff page = 2; page < 12; ++page)
                          WriteBytes(p, std::string(4096, '\x5a'), page * 4096);
                  },
                  "不是完好的数据库（已损坏，或不是数据库文件），请从备份恢复。"},
        TFileCase{"OlderSchema", [](const std::string& p) { MakeSchemeFile(p, "PRAGMA user_version = 0"); },
                  "数据库的版本为 0，本程序的版本为 " + std::to_string(engine::kSchemaVersion)},
        TFileCase{"NewerSchema",
                  [](const std::string& p) {
                      MakeSchemeFile(p,
                                     ("PRAGMA user_version = " + std::to_string(engine::kSchemaVersion + 1)).c_str());
                  },
                  "数据库的版本为 " + std::to_string(engine::kSchemaVersion + 1) + "，本程序的版本为 " +
                      std::to_string(engine::kSchemaVersion) + "：数据库比本程序新，请使用新版程序。"},
        TFileCase{"NoSchemeTables",
                  [](const std::string& p) {
                      auto db = engine::OpenDatabase(p, engine::CreateSchema::IfNew);
                      db->ExecSqlite("DROP TABLE o_CbZyBxDj");
                  },
                  "中没有合作医疗数据库。建立数据库：mhosp-sql "}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DatabaseFileOpen, AMissingFileIsCreatedOnlyAfterAYesAndIsTheOwnersAlone)
{
    QTemporaryDir folder;
    const std::string path = InFolder(folder, "new.db");
    HostOptions options;
    options.Database = QString::fromStdString(path);
    std::vector<ShownBox> boxes;
    HostProgram program(options, [&](const ShownBox& box) {
        boxes.push_back(box);
        return IDYES;
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, "数据库文件“" + path + "”不存在，是否新建一个空的数据库？");
    EXPECT_EQ(boxes[0].Flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) << "No is the default";
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Without the write right, and for root (who writes to any file) also with the immutable flag
// where the filesystem and the process's rights take it.
class TUnwritableFile {
public:
    explicit TUnwritableFile(std::string path) : path_(std::move(path))
    {
        chmod(path_.c_str(), 0444);
        immutable_ = geteuid() == 0 && SetImmutable(true);
    }
    ~TUnwritableFile()
    {
        if (immutable_) SetImmutable(false);  // else the folder cannot be removed
    }
    TUnwritableFile(const TUnwritableFile&) = delete;
    TUnwritableFile& operator=(const TUnwritableFile&) = delete;
    bool UnwritableHere() const { return geteuid() != 0 || immutable_; }

private:
    bool SetImmutable(bool on) const
    {
        const int fd = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
        return done;
    }

    std::string path_;
    bool immutable_ = false;
};

// The engine's refusal as a user without rights to the file ("nobody"), in a child process:
// 0 refused as read-only, 1 opened or refused otherwise, 2 no other user to become.
int OpenedAsAnotherUser(const std::string& path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        int code = 2;
        if (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0) {
            try {
                engine::OpenDatabase(path, engine::CreateSchema::No);
                code = 1;
            } catch (const std::exception& e) {
                code = std::string(e.what()).find("是只读的") != std::string::npos ? 0 : 1;
            }
        }
        _exit(code);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 1;
    return WEXITSTATUS(status);
}

TEST(DatabaseFileOpen, AReadOnlyFileIsRefused)
{
    QTemporaryDir folder;
    const std::string path = InFolder(folder, "scheme.db");
    MakeSchemeFile(path);
    const TUnwritableFile file(path);
    if (!file.UnwritableHere()) {
        // Root where the flag cannot be set: the file is read-only for another user.
        chmod(folder.path().toLocal8Bit().constData(), 0755);
        const int refused = OpenedAsAnotherUser(path);
        if (refused == 2) GTEST_SKIP() << "as root, neither the immutable flag nor another user is available";
        EXPECT_EQ(refused, 0) << "opened, or refused for another reason, as another user";
        return;
    }
    HostOptions options;
    options.Database = QString::fromStdString(path);
    try {
        HostProgram program(options);
        FAIL() << "opened";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("是只读的"), std::string::npos) << e.what();
    }
}

// Another clerk's save in progress: the host still opens, and its own writes wait their turn.
TEST(DatabaseFileOpen, AFileLockedByAnotherWriterStillOpens)
{
    QTemporaryDir folder;
    const std::string path = InFolder(folder, "scheme.db");
    MakeSchemeFile(path);
    HostOptions options;
    options.Database = QString::fromStdString(path);
    HostProgram{options};  // the host's own table made
    auto writer = engine::OpenDatabase(path, engine::CreateSchema::No);
    writer->Begin();
    HostProgram program(options);
    EXPECT_EQ(program.Db().Query(" select count(*) from o_CbZyZdb ").Cell(0, 0).AsInteger(), 0);
    writer->Rollback();
}

}  // namespace
}  // namespace ht
