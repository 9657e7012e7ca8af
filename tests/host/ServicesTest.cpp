// What the host hands the module: the login parameters from the user and the settings,
// the module descriptor read from GBK.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QSettings>

#include "HostTestSupport.h"
#include "app/ModuleLibrary.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "qt/peers/Look.h"
#include "services/FuncStorage.h"
#include "services/HostSettings.h"

namespace {

// Follows two sources into one storage: the user row and the display settings, which must be
// written first because LoadDisplaySettings reads them while the session is being built.
TEST(LoginParameters, ComeFromTheUserRowAndTheHostSettings)
{
    // The colour is stored as "#ff0000" text but the module gets an integer, so the check further
    // down compares with RGB(255, 0, 0).
    QSettings().setValue(QStringLiteral("display/Color-1"), QStringLiteral("#ff0000"));
    QSettings().setValue(QStringLiteral("display/DigitalFormat"), QStringLiteral("0.00"));
    const HostUser user{"1002", "李秀英", "320101", "城关镇卫生院", "3201", "02", "2", "12345678"};
    HostFuncStorage storage(
        std::make_shared<LoginSession>(LoginSession{user, LoginParameters(user, LoadDisplaySettings())}));

    EXPECT_EQ(storage.UserID(), "1002");
    EXPECT_EQ(storage.UserName(), "李秀英");
    EXPECT_EQ(storage.RightParam(), "12345678");
    const std::pair<const char*, const char*> texts[] = {{"AreaCode", "3201"},        {"OrgCode", "320101"},
                                                         {"OrgName", "城关镇卫生院"}, {"isBillAll", "2"},
                                                         {"RightCode", "02"},         {"DigitalFormat", "0.00"}};
    for (const auto& [key, value] : texts) EXPECT_EQ(storage.CustomParam(key).AsString(), value) << key;
    EXPECT_EQ(storage.CustomParam("Color-1").AsInteger(), RGB(255, 0, 0));
    EXPECT_GT(storage.CustomParam("Color-5").AsInteger(), 0);  // a default for every colour
    EXPECT_TRUE(storage.CustomParam("NoSuchKey").IsNull());
    // Settings outlive the test, so the whole display group goes again before another test can
    // read it.
    QSettings().remove(QStringLiteral("display"));
}

TEST(TextMetrics, CanvasesMeasureWithTheHostsFontsWhileTheHostRuns)
{
    TStringGrid grid(nullptr);
    // A negative Height gives the size of the characters themselves in pixels, here 12.
    grid.SetFont(TFont{.Name = "宋体", .Height = -12});
    const std::string text = "王建国 320101";
    const int fixed = grid.Canvas()->TextWidth(text);
    {
        // The inner scope ends the host before the last comparison, which needs the measure
        // without one.
        ht::DemoDatabase demo;
        HostProgram program{demo.Options()};
        const QFontMetrics metrics(peers::ToQFont(grid.Font()));
        EXPECT_EQ(grid.Canvas()->TextWidth(text), metrics.horizontalAdvance(peers::Qs(text)));
        EXPECT_EQ(grid.Canvas()->TextHeight(), metrics.height());
    }
    EXPECT_EQ(grid.Canvas()->TextWidth(text), fixed) << "the fixed measure again once the host has gone";
    // Three Chinese characters count 12 each and the space and six digits 6 each: 36 + 42 = 78.
    EXPECT_EQ(fixed, 3 * 12 + 7 * 6);
}

TEST(ModuleDescriptor, SplitsIntoGroupAndFunction)
{
    // The host value keeps its own brackets, "2(4)"; only the group and the function are split
    // into code and caption.
    const ModuleDescriptor d = ParseDescriptor("MHospTessel,Logic(业务管理),HTessel(参合住院报销制单),2(4),");
    EXPECT_EQ(d.Name, "MHospTessel");
    EXPECT_EQ(d.GroupCode + "|" + d.GroupCaption, "Logic|业务管理");
    EXPECT_EQ(d.FunctionCode + "|" + d.FunctionCaption, "HTessel|参合住院报销制单");
    EXPECT_EQ(d.HostValue, "2(4)");
}

TEST(ModuleDescriptor, ABrokenDescriptorIsAClearError)
{
    // In turn: nothing at all, no host value, a group without a bracketed caption, and an empty
    // module name.
    for (const char* text : {"", "MHospTessel,Logic(业务管理),HTessel(参合住院报销制单)", "M,Logic,HTessel(x),2,",
                             ",Logic(a),HTessel(b),2,"}) {
        EXPECT_THROW(ParseDescriptor(text), Exception) << text;
    }
}

}  // namespace
