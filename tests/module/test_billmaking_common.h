// What the tests of the unbilled tab, the detail dialog, the bill-making tab, saving and
// undoing share: finding rows as the user sees them, ticking, and telling the tabs'
// statements apart.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ModuleTestSupport.h"

namespace mt {

// The row of `list` whose column `columnName` shows `text`; fails the test when there is none.
inline TdxTreeListNode* RowWith(TdxTreeList* list, const std::string& columnName, const std::string& text)
{
    const int column = ColumnOf(list, columnName);
    for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i)->Strings(column) == text) return list->Items(i);
    ADD_FAILURE() << "no row of " << list->Name() << " shows " << text;
    return nullptr;
}

// The first row of a query, its cells as text joined by "|" (a null as "-"); "" when no row.
inline std::string RowText(TFixtureDb& db, const std::string& tsql)
{
    const TDataPacket p = db.Query(tsql);
    std::string text;
    for (size_t f = 0; p.RowCount() > 0 && f < p.FieldCount(); ++f)
        text += (f ? "|" : "") + (p.Cell(0, f).IsNull() ? std::string("-") : p.Cell(0, f).AsString());
    return text;
}

inline std::vector<std::string> ColumnTexts(TdxTreeList* list, const std::string& columnName)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->Count(); ++i) texts.push_back(Cell(list, i, columnName));
    return texts;
}

// The bill-making list of a shown window, and the user ticking rows by card number.
struct TBillMaking {
    TModuleEnv& Env;
    TdxTreeList* List() { return Env.List("dxTLUp"); }
    TdxTreeListNode* Row(const std::string& card) { return RowWith(List(), "dxTLUpCoopMedCode", card); }
    void Tick(const std::string& card) { List()->ToggleCheck(Row(card), ColumnOf(List(), "dxTLUpCheck")); }
    std::string TickOf(const std::string& card) { return Row(card)->Strings(ColumnOf(List(), "dxTLUpCheck")); }
    std::string Count() { return Env.Find<TEdit>("edtUpNum")->Text(); }
    double Total() { return Env.Find<TdxCurrencyEdit>("dxCEUpTotal")->Value(); }
    double CanFee() { return Env.Find<TdxCurrencyEdit>("dxCEUpCanFee")->Value(); }
    double FreeFee() { return Env.Find<TdxCurrencyEdit>("dxCEUpFreeFee")->Value(); }
    void Click(const std::string& button) { Env.Find<TButton>(button)->Click(); }
};

// Which tab's refresher sent a statement, by the fragments only that refresher sends; 0 for others.
inline int TabOf(const std::string& call)
{
    if (call.rfind("OpenSql:", 0) != 0) return 0;
    if (call.find("from p_Ylfwdw") != std::string::npos || call.find("as IfInToday") != std::string::npos) return 1;
    if (call.find("ExpressionsID,LimitDef,Ke") != std::string::npos) return 2;
    if (call.find("where CheckStatus='1'") != std::string::npos) return 3;
    if (call.find("as Type") != std::string::npos) return 5;
    return 0;
}

// The tabs whose refreshers ran among `calls` from `from` on, each once per run of its statements.
inline std::vector<int> TabsRefreshed(const std::vector<std::string>& calls, size_t from)
{
    std::vector<int> tabs;
    for (size_t i = from; i < calls.size(); ++i) {
        const int tab = TabOf(calls[i]);
        if (tab != 0 && (tabs.empty() || tabs.back() != tab)) tabs.push_back(tab);
    }
    return tabs;
}

// `order` without the tabs whose refreshers sent nothing at the window's start-up (a tab whose
// refresher sends no statement cannot show in the log).
inline std::vector<int> VisibleTabs(const std::vector<std::string>& startupCalls, std::vector<int> order)
{
    const std::vector<int> sending = TabsRefreshed(startupCalls, 0);
    std::erase_if(order, [&](int tab) { return std::find(sending.begin(), sending.end(), tab) == sending.end(); });
    return order;
}

inline size_t IndexOf(const std::vector<std::string>& calls, const std::string& call)
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == call) return i;
    ADD_FAILURE() << "no call " << call;
    return calls.size();
}

}  // namespace mt
