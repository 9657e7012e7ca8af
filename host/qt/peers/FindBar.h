// Ctrl+F in a list: a find line at the list's foot; what is typed hides the rows that do not
// show it, looking only at the rows already loaded (no statement goes to the database), and
// beside it "显示 N / 共 M" tells how many rows it left of how many (the totals under the list
// still count them all); Esc closes it, not the dialog around the list.
#pragma once

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QTreeView;

namespace peers {

class FindBar {
public:
    // `views`: the views whose rows it hides, `main` first (the fixed band's view beside it once
    // there is one).
    FindBar(QTreeView& main, std::function<std::vector<QTreeView*>()> views);

    void Open();
    void Close();
    // Hides the rows that do not show the text typed; shows them all when there is none.
    void Apply();
    // The find line is shown (and its count beside it).
    bool IsOpen() const;

private:
    void Place();

    QTreeView& main_;
    std::function<std::vector<QTreeView*>()> views_;
    QLineEdit* line_;
    QLabel* count_;
};

}  // namespace peers
