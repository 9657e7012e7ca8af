/*
 * Drives the component and control classes without a real screen, checking ownership, focus, user
 * input, menus, pages, modal forms and editors. Tests on the fixture plug a scripted driver into
 * the global Application, act as the user through calls such as Click, TypeText and Choose, and
 * then read what the driver recorded. The other tests leave the driver alone. Components are
 * mostly owned by a local form, which frees them when the test ends, so tests delete one by hand
 * only to observe the effect.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/dxEditors.h"
#include "platform/dxTL.h"

namespace {

// Installs a scripted user for one test.
class WithScriptedUser : public testing::Test {
protected:
    // Application keeps using this driver until TearDown, so every test on the fixture has its
    // errors and message boxes recorded in ui.
    void SetUp() override { Application->SetDriver(&ui); }
    // Must happen while ui still exists, since ui is destroyed with the fixture. Passing null also
    // keeps the scripted driver out of later tests that count on the default one.
    void TearDown() override { Application->SetDriver(nullptr); }
    // googletest builds a new fixture object for each test, so recorded errors, boxes and queued
    // answers do not carry over.
    TScriptedUi ui;
};

using UserActions = WithScriptedUser;
using Forms = WithScriptedUser;

TEST(Components, OwnerFreesItsComponentsLastCreatedFirst)
{
    // Declared before the owner, because the destructors of the tracked components still write to
    // it.
    std::vector<std::string> freed;
    struct Tracked : TComponent {
        std::vector<std::string>& log;
        Tracked(TComponent* owner, std::vector<std::string>& l) : TComponent(owner), log(l) {}
        // The component's name is still readable here, since the base part is destroyed after this
        // body.
        ~Tracked() override { log.push_back(Name()); }
    };
    // Held by pointer so that the test decides when the owner dies and can read the log
    // afterwards.
    auto owner = std::make_unique<TComponent>(nullptr);
    NewComponent<Tracked>(owner.get(), "first", freed);
    NewComponent<Tracked>(owner.get(), "second", freed);
    auto* third = NewComponent<Tracked>(owner.get(), "third", freed);
    EXPECT_EQ(owner->ComponentCount(), 3);
    EXPECT_EQ(owner->Components(2), third);
    // Lookup ignores case, and the component keeps the spelling it was given.
    EXPECT_EQ(owner->FindComponent("SECOND")->Name(), "second");
    EXPECT_EQ(owner->FindComponent("fourth"), nullptr);
    EXPECT_THROW(owner->Components(3), EListError);
    owner.reset();
    EXPECT_EQ(freed, (std::vector<std::string>{"third", "second", "first"}));
}

TEST(Components, NamesAreUniquePerOwnerAndValidIdentifiers)
{
    TComponent owner(nullptr);
    auto* a = NewComponent<TComponent>(&owner, "btnSave");
    // Names that differ only in case count as equal within one owner.
    EXPECT_THROW(NewComponent<TComponent>(&owner, "BTNSAVE"), EComponentError);
    EXPECT_THROW(a->SetName("1btn"), EComponentError);
    EXPECT_THROW(a->SetName("btn save"), EComponentError);
    a->SetName("btnSave");  // its own name again
    // The tag shows that the lookup below returns this very component.
    a->SetTag(4);
    EXPECT_EQ(owner.FindAs<TComponent>("btnsave")->Tag(), 4);
    EXPECT_EQ(owner.ComponentCount(), 1);  // the refused one is freed again
}

TEST(Components, FreeingAControlFreesNoChildOfAnotherOwnerAndDropsTheFocus)
{
    TForm form(nullptr);
    auto* panel = NewComponent<TPanel>(&form, "Panel1");
    panel->SetParent(&form);
    auto* edit = NewComponent<TEdit>(&form, "edtName");
    // The panel is the parent of the edit, but the form is its owner. Only the owner frees, so the
    // edit has to outlive the panel.
    edit->SetParent(panel);
    form.Show();
    edit->SetFocus();
    EXPECT_TRUE(edit->Focused());
    // Deleting an owned component directly also has to take it off the form's list, or the form
    // would free it again at the end of the test. The edit loses its parent, and with it the path
    // to the form that focus requires.
    delete panel;
    EXPECT_EQ(edit->Parent(), nullptr);
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(form.FindComponent("edtName"), edit);
}

TEST(Components, ControlsForgetAFreedPopupMenuOrImageList)
{
    TForm form(nullptr);
    auto* list = NewComponent<TdxTreeList>(&form, "dxTLUp");
    auto* edit = NewComponent<TEdit>(&form, "edtName");
    auto* menu = NewComponent<TPopupMenu>(&form, "pMUp");
    auto* images = NewComponent<TImageList>(&form, "ImageList1");
    list->SetPopupMenu(menu);
    list->SetImages(images);
    edit->SetPopupMenu(menu);
    // Two controls share this menu, so its destruction has to clear the pointer in both.
    delete menu;
    delete images;
    EXPECT_EQ(list->PopupMenu(), nullptr);
    EXPECT_EQ(list->Images(), nullptr);
    EXPECT_EQ(edit->PopupMenu(), nullptr);

    // A control freed first leaves nothing behind in the menu it pointed to.
    auto* other = NewComponent<TPopupMenu>(&form, "pMOther");
    edit->SetPopupMenu(other);
    list->SetPopupMenu(other);
    // The list lets go of the menu by hand while the edit still points to it. Deleting the edit
    // and then the menu covers both ways of ending the link; the menu must not reach back into the
    // freed edit.
    list->SetPopupMenu(nullptr);
    delete edit;
    delete other;
    EXPECT_EQ(list->PopupMenu(), nullptr);
}

TEST(Controls, FocusNeedsAnEnabledVisibleChainAndIsTrackedPerForm)
{
    TForm a(nullptr), b(nullptr);
    auto* ea = NewComponent<TEdit>(&a, "edtA");
    auto* eb = NewComponent<TEdit>(&b, "edtB");
    ea->SetParent(&a);
    eb->SetParent(&b);
    EXPECT_THROW(ea->SetFocus(), EComponentError);  // the form is hidden
    a.Show();
    b.Show();
    ea->SetFocus();
    eb->SetFocus();
    // Focus is kept per form: focusing the edit on the second form does not take it from the
    // first.
    EXPECT_TRUE(ea->Focused());
    EXPECT_TRUE(eb->Focused());
    ea->SetEnabled(false);
    try {
        ea->SetFocus();
        ADD_FAILURE();
    } catch (const EComponentError& e) {
        EXPECT_NE(e.Message().find("Cannot focus a disabled or invisible window"), std::string::npos);
    }
    // Without a parent there is no form that could hold the focus.
    TEdit orphan(nullptr);
    EXPECT_THROW(orphan.SetFocus(), EComponentError);
}

TEST(Controls, ParentsFormNoCycles)
{
    // Locals are destroyed in reverse order, so the child goes before its parent.
    TPanel outer(nullptr), inner(nullptr);
    inner.SetParent(&outer);
    EXPECT_THROW(outer.SetParent(&inner), EComponentError);
    EXPECT_THROW(outer.SetParent(&outer), EComponentError);
    // The refused calls must leave the tree as it was, with inner as the single child.
    EXPECT_EQ(outer.Controls().size(), 1u);
}

TEST(Labels, AutoSizedHeightFollowsTheLines)
{
    TLabel label(nullptr);
    // A line takes the font height plus 2. The default font counts 12, giving 14 per line; a
    // Height of -16 counts by its magnitude and gives 18.
    const int line = 12 + 2;
    EXPECT_EQ(label.Height(), line);
    // Seven characters with a line holding one blank between each pair: 7 + 6 = 13 lines.
    label.SetCaption("住\r\n \r\n院\r\n \r\n报\r\n \r\n销\r\n \r\n登\r\n \r\n记\r\n \r\n表");
    EXPECT_EQ(label.LineCount(), 13);
    EXPECT_EQ(label.Height(), 13 * line);
    TFont big = label.Font();
    big.Height = -16;
    label.SetFont(big);
    EXPECT_EQ(label.Height(), 13 * 18);
    label.SetAutoSize(false);
    label.SetHeight(20);
    // With auto-sizing off, the new caption must not touch the height; two lines would otherwise
    // need 36.
    label.SetCaption("a\r\nb");
    EXPECT_EQ(label.Height(), 20);
}

TEST_F(UserActions, AHandlerThatThrowsReachesTheExceptionDisplayAndTheNextClickWorks)
{
    TForm form(nullptr);
    auto* button = NewComponent<TButton>(&form, "btnSave");
    button->SetParent(&form);
    int clicks = 0;
    button->OnClick = [&](TObject*) {
        // Only the first click throws, so the second shows that the button still works after an
        // error.
        if (++clicks == 1) throw EDatabaseError("database is locked");
    };
    // Click does not let the exception out; it hands the message to the driver, which lists it in
    // Errors.
    button->Click();
    EXPECT_EQ(ui.Errors, (std::vector<std::string>{"database is locked"}));
    button->Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ui.Errors.size(), 1u);
}

TEST_F(UserActions, DisabledControlsIgnoreTheUser)
{
    TForm form(nullptr);
    auto* panel = NewComponent<TPanel>(&form, "Panel11");
    panel->SetParent(&form);
    auto* button = NewComponent<TButton>(&form, "btnSave");
    button->SetParent(panel);
    auto* edit = NewComponent<TEdit>(&form, "edtOrgCode");
    edit->SetParent(panel);
    // One counter serves all three handlers, so a single stray event is enough to fail the test.
    int calls = 0;
    button->OnClick = [&](TObject*) { ++calls; };
    edit->OnKeyDown = [&](TObject*, uint16_t&, int) { ++calls; };
    edit->OnChange = [&](TObject*) { ++calls; };
    button->SetEnabled(false);
    button->Click();
    button->SetEnabled(true);
    // The button itself is enabled again here; the disabled parent alone has to block it and the
    // edit.
    panel->SetEnabled(false);
    button->Click();
    edit->TypeText("x");
    edit->KeyDown('A');
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(UserActions, KeyDownHandsTheKeyByReference)
{
    TEdit edit(nullptr);
    edit.OnKeyDown = [](TObject*, uint16_t& key, int) {
        // Setting the key to 0 swallows it. KeyDown returns what the handler left, so the test
        // sees 0 for a swallowed key and the original code for any other.
        if (key == VK_DELETE || key == VK_BACK) key = 0;
    };
    EXPECT_EQ(edit.KeyDown(VK_DELETE), 0);
    EXPECT_EQ(edit.KeyDown('A'), 'A');
}

TEST_F(UserActions, TypingRespectsReadOnlyAndMaxLength)
{
    TEdit edit(nullptr);
    int changes = 0;
    edit.OnChange = [&](TObject*) { ++changes; };
    edit.SetMaxLength(3);
    // The limit counts characters, not bytes: three of the four stay, although each takes several
    // bytes in UTF-8.
    edit.TypeText("责任签名");
    EXPECT_EQ(edit.Text(), "责任签");
    edit.SetReadOnly(true);
    edit.TypeText("x");
    EXPECT_EQ(edit.Text(), "责任签");
    // The whole typed text raises one change, and the attempt on the read-only edit raises none.
    EXPECT_EQ(changes, 1);
}

TEST_F(UserActions, RadioButtonsFormOneGroupPerParent)
{
    TForm form(nullptr);
    TPanel* panels[2] = {NewComponent<TPanel>(&form, "p1"), NewComponent<TPanel>(&form, "p2")};
    std::vector<TRadioButton*> rb;
    for (int i = 0; i < 4; ++i) {
        rb.push_back(NewComponent<TRadioButton>(&form, "rb" + std::to_string(i)));
        // Integer division puts buttons 0 and 1 on the first panel and 2 and 3 on the second,
        // giving two groups.
        rb.back()->SetParent(panels[i / 2]);
    }
    int clicks = 0;
    rb[1]->OnClick = [&](TObject*) { ++clicks; };
    rb[0]->SetChecked(true);
    rb[2]->SetChecked(true);
    rb[1]->Choose();
    rb[1]->Choose();  // already checked: no second click
    EXPECT_FALSE(rb[0]->Checked());
    EXPECT_TRUE(rb[1]->Checked());
    EXPECT_TRUE(rb[2]->Checked());  // the other group stays
    EXPECT_EQ(clicks, 1);
}

TEST_F(UserActions, MenuItemsRunTheirHandlerUnlessDisabledOrHidden)
{
    TForm form(nullptr);
    auto* menu = NewComponent<TPopupMenu>(&form, "pMUp");
    auto* item = NewComponent<TMenuItem>(&form, "mCheck");
    menu->Add(item);
    int clicks = 0;
    item->OnClick = [&](TObject*) {
        // Counted before the throw, so the click registers even though the handler fails.
        ++clicks;
        throw Exception("boom");
    };
    item->Click();
    item->SetEnabled(false);
    item->Click();
    item->SetEnabled(true);
    item->SetVisible(false);
    item->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui.Errors, (std::vector<std::string>{"boom"}));
    EXPECT_EQ(menu->Items(0), item);
    EXPECT_EQ(item->Menu(), menu);
    EXPECT_THROW(menu->Items(1), EListError);
    // The form owns the item and the menu only lists it, so freeing the item has to remove it from
    // the menu as well.
    delete item;
    EXPECT_EQ(menu->Count(), 0);
}

TEST_F(UserActions, PageControlShowsOnlyTheActivePage)
{
    TForm form(nullptr);
    auto* pc = NewComponent<TPageControl>(&form, "PageControl1");
    pc->SetParent(&form);
    TTabSheet* sheets[3];
    for (int i = 0; i < 3; ++i) {
        sheets[i] = NewComponent<TTabSheet>(&form, "TabSheet" + std::to_string(i + 1));
        sheets[i]->SetPageControl(pc);
    }
    // The first sheet added becomes the active page without being selected.
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
    int changes = 0;
    pc->OnChange = [&](TObject*) { ++changes; };
    // Setting the page from code stays silent; SelectPage plays the user's choice and fires
    // OnChange.
    pc->SetActivePage(sheets[1]);
    EXPECT_EQ(changes, 0);
    pc->SelectPage(sheets[2]);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(pc->ActivePageIndex(), 2);
    EXPECT_EQ(sheets[1]->PageIndex(), 1);
    EXPECT_FALSE(sheets[0]->Visible());
    EXPECT_TRUE(sheets[2]->Visible());
    EXPECT_THROW(pc->Pages(3), EListError);
    // This is the active page. Its removal makes the first sheet active, not the neighbour
    // TabSheet2.
    delete sheets[2];
    EXPECT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->ActivePage(), sheets[0]);
}

TEST_F(Forms, ShowFiresOnShowOnEachChangeFromHiddenToShown)
{
    TForm form(nullptr);
    int shows = 0;
    form.OnShow = [&](TObject*) { ++shows; };
    form.Show();
    form.Show();
    form.Close();  // not modal: only hides
    EXPECT_FALSE(form.Visible());
    form.Show();
    // The second Show finds the form already visible and does not count; the one after Close does.
    EXPECT_EQ(shows, 2);
    form.OnShow = [](TObject*) { throw EOleError("Invalid class string"); };
    form.Hide();
    EXPECT_THROW(form.Show(), EOleError);  // start-up errors reach the caller
}

TEST_F(Forms, ShowModalLetsTheTestWorkInsideAndReturnsTheResult)
{
    TForm dialog(nullptr);
    auto* ok = NewComponent<TButton>(&dialog, "btnOk");
    ok->SetParent(&dialog);
    ok->SetModalResult(mrOk);
    bool visibleInside = false;
    // Runs inside ShowModal, while the form is visible and modal. Clicking a button that has a
    // modal result ends the dialog with that result.
    ui.OnModal = [&](TCustomForm& f) {
        visibleInside = f.Visible() && f.Modal();
        ok->Click();
    };
    EXPECT_EQ(dialog.ShowModal(), mrOk);
    EXPECT_TRUE(visibleInside);
    EXPECT_FALSE(dialog.Visible());
    ui.OnModal = [](TCustomForm& f) { f.Close(); };
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    // With nothing scripted, ShowModal must still return, as a cancel, and not wait for input.
    ui.OnModal = nullptr;
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    dialog.Show();
    // A form that is already visible cannot be made modal.
    EXPECT_THROW(dialog.ShowModal(), EComponentError);
}

TEST_F(Forms, MessageBoxesAreRecordedAndAnsweredFromTheQueue)
{
    // One answer is queued and the first question uses it. The box with only an OK button needs
    // none, while the later Yes/No question finds the queue empty and throws.
    ui.Answers = {IDYES};
    EXPECT_EQ(Application->MessageBox("确认要上报吗？", "确认", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(Application->MessageBox("制单成功！", "提示", MB_OK), IDOK);
    ASSERT_EQ(ui.Boxes.size(), 2u);
    EXPECT_EQ(ui.Boxes[0].Caption, "确认");
    EXPECT_EQ(ui.Boxes[0].Flags, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(ui.Boxes[0].Answer, IDYES);
    EXPECT_EQ(ui.Boxes[1].Text, "制单成功！");
    EXPECT_THROW(Application->MessageBox("再问一次？", "确认", MB_YESNO), EScriptError);
    Application->ProcessMessages();
    EXPECT_EQ(ui.ProcessMessagesCalls, 1);
}

TEST_F(Forms, AnUnexpectedQuestionInsideAUserActionFailsTheTestNotTheDisplay)
{
    TButton button(nullptr);
    button.OnClick = [](TObject*) { Application->MessageBox("确认？", "确认", MB_YESNO); };
    // Click turns other exceptions into recorded errors but lets EScriptError through. A forgotten
    // answer therefore breaks the test instead of looking like an error shown to the user.
    EXPECT_THROW(button.Click(), EScriptError);
    EXPECT_TRUE(ui.Errors.empty());
}

TEST(Application, ADefaultDriverAnswersNoAndRunsNoModalLoop)
{
    ASSERT_NE(Application, nullptr);
    // Without a scripted driver, each question gets its declining answer: No for Yes/No, Cancel
    // for OK/Cancel.
    EXPECT_EQ(Application->MessageBox("?", "确认", MB_YESNO), IDNO);
    EXPECT_EQ(Application->MessageBox("?", "确认", MB_OKCANCEL), IDCANCEL);
    TForm dialog(nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);
    EXPECT_FALSE(Application->ExeFolder().empty());
    EXPECT_EQ(Application->ExeFolder().back(), '/');
}

TEST(Editors, CurrencyEditShowsItsValueThroughItsFormat)
{
    TdxCurrencyEdit edit(nullptr);
    edit.SetValue(1234.5);
    EXPECT_EQ(edit.DisplayText(), "1,234.50");
    edit.SetDisplayFormat("￥,0.0000;-￥,0.0000");
    edit.SetEditText(" -12.5 ");
    EXPECT_EQ(edit.DisplayText(), "-￥12.5000");
    // Empty text means zero, while text that is not a number is refused.
    edit.SetEditText("");
    EXPECT_EQ(edit.Value(), 0);
    EXPECT_THROW(edit.SetEditText("12元"), EConvertError);
    EXPECT_THROW(edit.SetDisplayFormat("'0.00"), EConvertError);
    // A refused format must leave the previous one in force.
    EXPECT_EQ(edit.DisplayFormat(), "￥,0.0000;-￥,0.0000");
}

TEST(Editors, DateEditKeepsTheTypedTextAndConvertsOnDemand)
{
    TdxDateEdit edit(nullptr);
    edit.SetDate(EncodeDate(2024, 3, 9));
    EXPECT_EQ(edit.Text(), "2024-03-09");
    // Typing replaces the whole text here and checks nothing; the impossible month surfaces only
    // when Date() converts it.
    edit.TypeText("2024-13-01");
    EXPECT_EQ(edit.Text(), "2024-13-01");
    EXPECT_THROW(edit.Date(), EConvertError);
    edit.TypeText("2024-3-10");
    EXPECT_EQ(edit.Date(), EncodeDate(2024, 3, 10));
}

TEST(Editors, DatePickerChoiceFiresOnChangeUnlessDisabled)
{
    TDateTimePicker picker(nullptr);
    int changes = 0;
    picker.OnChange = [&](TObject*) { ++changes; };
    picker.ChooseDate(EncodeDate(2024, 1, 1));
    picker.SetEnabled(false);
    // A disabled picker ignores the choice, so both the date and the change count stay as they
    // were.
    picker.ChooseDate(EncodeDate(2024, 2, 1));
    EXPECT_EQ(picker.Date(), EncodeDate(2024, 1, 1));
    EXPECT_EQ(changes, 1);
}

}  // namespace
