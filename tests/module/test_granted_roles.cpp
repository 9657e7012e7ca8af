// A user made through the accounts (as the admin tool and the host's dialog make them) logs in;
// the host hands the module what the login gave, and the window enables exactly the commands
// whose tag the roles' rights hold, and lists only the institutions the roles grant.
#include <set>

#include "engine/Accounts.h"
#include "test_billmaking_common.h"

namespace mt {
namespace {

const std::vector<std::string> kTagged{"btnSave",  "btnBack", "mUpSave",     "mUpCancel",     "btnUpCancel",
                                       "btnUpAdd", "mBackUp", "mBackDelete", "btnBackCancel", "btnBackAdd"};

bool IsEnabled(TComponent* command)
{
    if (auto* control = dynamic_cast<TControl*>(command)) return control->Enabled();
    return dynamic_cast<TMenuItem*>(command)->Enabled();
}

// Hands the module what the host hands it for the logged-in user.
void UseLogin(TFakeFuncStorage& func, const engine::LoggedInUser& user)
{
    func.User = user.UserCode;
    func.UserNameText = user.UserName;
    func.Rights = user.RightParam;
    func.Params["OrgCode"] = user.OrgCode;
    func.Params["OrgName"] = user.OrgName;
    func.Params["AreaCode"] = user.AreaCode;
    func.Params["isBillAll"] = user.IsBillAll;
    func.Params["RightCode"] = user.RightCode;
}

TEST(GrantedRoles, EnableExactlyTheCommandsTheirRightsHoldForTheInstitutionsTheyGrant)
{
    struct Case {
        std::vector<engine::RoleInfo> Roles;
        std::set<std::string> Enabled;
        std::vector<std::string> Institutions;  // tab 1's tree
    };
    const std::vector<Case> cases{
        {{{"CLERK", "收费员", "1,2", "2", {"320102"}}}, {"btnSave", "btnBack"}, {"(320102)东风乡卫生院"}},
        {{{"BACK", "退单员", "8", "1", {}}}, {"btnBackAdd"}, {"(320101)城关镇卫生院", "(320102)东风乡卫生院"}},
        // Two restricted roles: their rights and their institutions add up.
        {{{"A", "甲", "3", "2", {"320101"}}, {"B", "乙", "7", "2", {"320102"}}},
         {"mUpSave", "mBackDelete", "btnBackCancel"},
         {"(320101)城关镇卫生院", "(320102)东风乡卫生院"}},
        {{{"LOOK", "查看", "", "2", {}}}, {}, {}},
    };
    for (const Case& c : cases) {
        TModuleEnv env;
        InsertStandardFixture(env.Db);
        engine::Accounts accounts(env.Db.Db());
        std::vector<std::string> roles;
        for (const auto& role : c.Roles) {
            accounts.AddRole(role);
            roles.push_back(role.Code);
        }
        accounts.AddUser({"2001", "孙丽", "320102", roles}, "secret-2001");
        const engine::LoginResult login = accounts.LogIn("2001", "secret-2001", "desk-7");
        ASSERT_EQ(login.Outcome, engine::LoginOutcome::Accepted);
        UseLogin(*env.Func, login.User);

        TfrmMain& w = env.Show();
        ASSERT_TRUE(env.Ui.Errors.empty()) << env.Ui.Errors.front();
        const std::string rights = login.User.RightParam;
        for (const auto& name : kTagged)
            EXPECT_EQ(IsEnabled(w.FindComponent(name)), c.Enabled.count(name) == 1)
                << "rights \"" << rights << "\", " << name;
        EXPECT_EQ(ColumnTexts(env.List("dxTLDjOrgInfo"), "dxTLDjOrgInfoOrgCode"), c.Institutions) << rights;
        EXPECT_EQ(env.Find<TEdit>("edtOrgCode")->Text(), "320102");
        EXPECT_EQ(env.Find<TEdit>("edtPrincipal")->Text(), "孙丽");
    }
}

}  // namespace
}  // namespace mt
