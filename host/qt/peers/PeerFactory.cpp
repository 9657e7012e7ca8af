/*
 * Picks the Qt peer for a control by asking the specialised makers in turn; the first non-null
 * answer wins, and a control that none of them takes gets a plain QWidget. Popup menus are built
 * afresh at each showing.
 */
#include "qt/peers/PeerFactory.h"

#include <QMenu>

#include "platform/Menus.h"
#include "qt/peers/Look.h"

namespace peers {

ControlPeer* MakePeer(TControl& control, QWidget* parent)
{
    if (ControlPeer* p = MakeTreeListPeer(control, parent)) return p;
    if (ControlPeer* p = MakeContainerPeer(control, parent)) return p;
    if (ControlPeer* p = MakeInputPeer(control, parent)) return p;
    return new ControlPeer(control, new QWidget(parent));
}

void ShowPopupMenu(TPopupMenu& menu, const QPoint& globalPos)
{
    QMenu qmenu;
    for (int i = 0; i < menu.Count(); ++i) {
        TMenuItem* item = menu.Items(i);
        if (!item->Visible()) continue;
        if (item->Caption() == "-") {
            qmenu.addSeparator();
            continue;
        }
        QAction* action = qmenu.addAction(Qs(item->Caption()));
        action->setEnabled(item->Enabled());
        QObject::connect(action, &QAction::triggered, [item] {
            BusyCursor busy;
            item->Click();
        });
    }
    // Blocks until the menu closes, so the local menu and its actions outlive the choice.
    qmenu.exec(globalPos);
}

}  // namespace peers
