#pragma once
// Input while a fetch runs. The window handles events then only from the fetch's own wait for
// its article path, so no command may run there (a fetch would nest inside the waiting one),
// and nothing may wait in the queue either: input held back
// until the fetch ends used to land in whatever box had the focus by then ("abc" typed into the
// address box showed up in the new title). PumpEventsDuringTransfer therefore lets every event
// through at once but screens the input:
//  - Esc, anywhere: calls onEscape and goes no further;
//  - keys and mouse buttons aimed at the editable widget (the address box): delivered, so the
//    user can type or paste the next address meanwhile, except Enter (it would fetch);
//  - the wheel and pointer movement: delivered (they run no command);
//  - every other input (buttons, the link, the other boxes, context menus, shortcuts): dropped.

#include <functional>

class QWidget;

// Dispatches every event waiting, screened as above, and returns without waiting for more.
void PumpEventsDuringTransfer(QWidget* editable, const std::function<void()>& onEscape);
