// The tree list's widgets: ListView, a QTreeView that can keep a footer row under its rows, and
// the look every view of a list shares: its cells painted as the model says with the list's grid
// lines, the focused row's colours left to the module's draw handlers. The watch on texts a cell
// cuts short is here, where the cells are painted.
#pragma once

#include <functional>

#include <QString>
#include <QTreeView>

class TdxTreeList;

namespace peers {

class FooterStrip;

// A tree view that can keep a footer row between its rows and its horizontal scroll bar.
class ListView : public QTreeView {
public:
    explicit ListView(QWidget* parent);
    void SetFooterShown(bool shown);

protected:
    // The base class gives the header the top margin and clears the others; the footer takes
    // the bottom one. Setting it resizes the viewport, which comes back here once more.
    void updateGeometries() override;

private:
    // The height of a row of one line of text, as the cells' delegate measures it.
    int FooterHeight() const;

    FooterStrip* footer_;
};

// Uniform rows, one row or cell chosen at a time, no editing, the list's cells, branch style and
// header (sections as narrow as 4 pixels, moved where the list lets the user, a menu of its own).
void StyleAsList(QTreeView& view, TdxTreeList& list);

// A cell drew `text` cut short (tests watch for it; an empty function stops the watch).
using ElisionWatcher = std::function<void(const QString& list, const QString& text)>;
void SetElisionWatcher(ElisionWatcher watcher);
const ElisionWatcher& CurrentElisionWatcher();

}  // namespace peers
