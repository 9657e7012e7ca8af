// The inpatient desk's window tests: desk clerk 3001 of 320101 on the services environment, a
// scheme with this year's rule, a family enrolled this year, a catalogue and diseases, and the
// invariants every change keeps.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desk/uDesk.h"
#include "main/uInpatient.h"
#include "support/FixtureSupport.h"

namespace dt {

using namespace mt;

// Card C100: 张大山 (1, household head, born 1960), 李秀兰 (2), both enrolled this year;
// card C200: 王小二 (1), enrolled last year only. Rule of level 1 this year: line 100, ratio
// 0.8, cap `cap`. Catalogue: X0001 注射用头孢曲松钠 12.5/支 (01), X0002 阿莫西林胶囊 8.6/盒
// (01), M0001 一次性输液器 2.5/套 (08, not reimbursed), J0001 血常规 20/次 (04).
void InsertDeskFixture(engine::Connection& db, double cap = 80000);

class TDeskEnv : public TWindowEnv<TfrmInpatient> {
public:
    TDeskEnv();

    void Click(const std::string& button) { Find<TButton>(button)->Click(); }
    void Type(const std::string& edit, const std::string& text) { Find<TEdit>(edit)->TypeText(text); }
    void TypeDate(const std::string& edit, TDate date) { Find<TdxDateEdit>(edit)->TypeText(DateToStr(date)); }
    // The clerk's steps: the card looked up and its member `idNo` focused; the admission form
    // filled (the diagnosis found by `illTyped`, its first hit chosen) and sent.
    void FindMember(const std::string& card, const std::string& idNo);
    void Admit(const std::string& card, const std::string& idNo, const std::string& patientNo, TDate inDate,
               const std::string& illTyped = "FY");
    // The stay of `card` in list `list` double-clicked.
    void Choose(const std::string& list, const std::string& card);
    // The item found by `typed` (its first hit), `num` of it on `used`.
    void RecordItem(const std::string& typed, double num, TDate used);
    // A second desk's DataCtl on its own connection.
    std::shared_ptr<IDataCtl> AnotherDesk() const;

    desk::TClerk Clerk() const { return {"3001", "刘春梅", "320101", "城关镇卫生院", "3201"}; }
};

TDate Today();
TDate DaysAgo(int days);
int Count(TFixtureDb& db, const std::string& tsql);
// The key of the stay of `card`/`idNo` at 320101 ("" DiagNo when none).
TRegistrationKey StayOf(TFixtureDb& db, const std::string& card, const std::string& idNo = "1");

// No member with two stays in hospital; every settlement's category sums equal its lines and
// its total; no member compensated above the cap of the year.
void ExpectDeskInvariants(TFixtureDb& db, double cap = 80000);

}  // namespace dt
