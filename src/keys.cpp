#include "keys.h"

#include "main.h"

const QList<TWindowKey> WindowKeys = {
    {u"Tab, Shift+Tab",
     u"anywhere",
     u"the next or previous control: the three date fields, then «Пуск», «О программе» and "
     u"«Закрыть», round again",
     u"Tab, Shift+Tab",
     u"Tab, Shift+Tab",
     {}},
    {u"Enter",
     u"in a date field",
     u"moves on to the next field, and from the year to «Пуск»; the field it lands in has its "
     u"text selected",
     u"Enter",
     u"Enter",
     {}},
    {u"Enter, Space", u"on a button", u"presses it", u"Space", u"Пробел", {}},
    {u"Alt+П, Alt+О, Alt+З",
     u"anywhere",
     u"runs the calculation, shows About, closes the window",
     u"Alt+П, Alt+З, Alt+О",
     u"Alt+П, Alt+З, Alt+О",
     {}},
    {u"П, О, З alone", u"while a button has the focus", u"the same", {}, {}, {}},
    {u"Right, Down / Left, Up",
     u"while a button has the focus",
     u"the next / previous control of the group, in the order of Tab, wrapping at the ends (in a "
     u"field they move the cursor)",
     u"Right, Down, Left, Up",
     u"Вправо, Вниз, Влево, Вверх",
     {}},
    {u"Ctrl+1 … Ctrl+9",
     u"anywhere",
     u"the reading of cell 1 to 9, as a click on the middle of the cell shows it; the digits of "
     u"the top row, or of the keypad with Num Lock on",
     u"Ctrl+1 ... Ctrl+9",
     u"Ctrl+1 ... Ctrl+9",
     {Qt::ControlModifier | Qt::Key_1, Qt::ControlModifier | Qt::Key_2,
      Qt::ControlModifier | Qt::Key_3, Qt::ControlModifier | Qt::Key_4,
      Qt::ControlModifier | Qt::Key_5, Qt::ControlModifier | Qt::Key_6,
      Qt::ControlModifier | Qt::Key_7, Qt::ControlModifier | Qt::Key_8,
      Qt::ControlModifier | Qt::Key_9},
     [](TfmZorvel &form, QObject *sender, qsizetype which) {
         form.CellShortCut(sender, std::uint8_t(which + 1));
     }},
    {u"a left click", u"on a cell of the square", u"the cell's reading", {}, {}, {}},
    {u"Alt+F4",
     u"anywhere",
     u"closes the window, as «Закрыть» does, also where the window manager binds no such key (none "
     u"at all, twm, weston, sway)",
     u"Alt+F4",
     u"Alt+F4",
     {Qt::AltModifier | Qt::Key_F4},
     // Most X window managers take the key before it comes here and ask the
     // window to close; on a bare X server, under twm, weston or sway none
     // does. On Windows the key comes here first and closes the window here,
     // instead of the system's default handling of it: one close either way.
     [](TfmZorvel &form, QObject *, qsizetype) { form.close(); }},
    {u"Enter, Esc", u"in a message box", u"closes it", {}, {}, {}},
};
