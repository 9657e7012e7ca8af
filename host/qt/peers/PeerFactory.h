// Which peer a control gets: one per component class of the platform stand-ins.
#pragma once

#include <QPoint>
#include <QWidget>

#include "qt/peers/ControlPeer.h"

class TPopupMenu;

namespace peers {

// A new peer (with its widget, child of `parent`) for the control's class.
ControlPeer* MakePeer(TControl& control, QWidget* parent);

// Each returns nullptr when the control is not of its kinds.
ControlPeer* MakeContainerPeer(TControl& control, QWidget* parent);  // forms, panels, splitters, pages
ControlPeer* MakeInputPeer(TControl& control, QWidget* parent);      // labels, edits, buttons, dates
ControlPeer* MakeTreeListPeer(TControl& control, QWidget* parent);

// The menu as it stands now (captions, enabled, visible); choosing an item runs its Click().
void ShowPopupMenu(TPopupMenu& menu, const QPoint& globalPos);

}  // namespace peers
