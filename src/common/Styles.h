#pragma once

#include <QString>

// The style sheets of the looks that recur across the pages. A widget that
// shows one of these looks takes its sheet from here, so that each look is
// written once; a look that belongs to a single widget stays with it.
namespace Styles {

// ---- buttons ----

// The outline button: white with #1c81db text and a 1 px #1c81db border,
// radius 3 px, filled #1c81db with white text under the mouse. This variant
// has no look of its own while pressed (it stays filled, as under the mouse).
inline QString outlineButtonHoverOnly()
{
    return QStringLiteral("QPushButton{background:white;color:#1c81db;border:1px solid #1c81db;border-radius:3px}"
                          "QPushButton:hover{background-color:#1c81db;color:white;}");
}

// The shared outline button: back to white while pressed. Message-box
// buttons, recognise and pick buttons and most page buttons.
inline QString outlineButton()
{
    return outlineButtonHoverOnly() + QStringLiteral("QPushButton:pressed{background:white;color:#1c81db;}");
}

// The outline button that shows the picture of a pressed button while
// pressed (the pager's jump button, search buttons).
inline QString outlineButtonPressedPicture()
{
    return outlineButtonHoverOnly()
           + QStringLiteral("QPushButton:pressed{border-image: url(:/show_setting/show_setting/hover_bt.png);}");
}

// A button drawn as a link: borderless, rgb(14,127,222) text, underlined
// under the mouse.
inline QString linkButton()
{
    return QStringLiteral("QPushButton{border:none;background:transparent;color:rgb(14,127,222);}"
                          "QPushButton:hover{text-decoration:underline;}");
}

// The flat blue button of the login settings dialogs: #1c81db, white 14 px
// text, radius 5 px.
inline QString filledButton()
{
    return QStringLiteral("background-color:#1c81db;color:#ffffff;border-radius:5px;font-size:14px;");
}

// The blue window buttons of the title bars (minimise, maximise, close):
// grey under the mouse.
inline QString windowButton()
{
    return QStringLiteral("QPushButton{ background-color:rgb(14,127,222); border-style: solid; padding: 5px; "
                          "border-radius: 3px; color: #ffffff;}QPushButton:hover{ background-color:rgb(181,181,181)}"
                          "QPushButton:pressed{ background-color:rgb(14, 127, 222)}");
}

// Under the mouse a picture button shows the picture of a pressed button.
inline QString pictureButtonHover()
{
    return QStringLiteral("QPushButton:hover{ border-image: url(:/show_setting/show_setting/hover_bt.png);}");
}

// A button drawn by a picture (":/show_setting/show_setting/gray_bt.png",
// ".../hover_bt.png") with white text.
inline QString pictureButton(const QString &picture)
{
    return QStringLiteral("QPushButton{ border-image: url(%1);color:white;}").arg(picture) + pictureButtonHover();
}

// ---- combo boxes ----

// Appended to the sheet of every styled combo box: its popup draws each item
// like a menu entry from the combo box's own rule, so without a rule of its
// own the current item is painted white on white. The chosen item (and the
// one under the mouse) shows white text on #1c81db.
inline QString comboPopupItems()
{
    return QStringLiteral("QComboBox::item:selected{background:#1c81db;color:white;}");
}

// ---- fields, labels, scroll bars ----

// The line edit: 1 px #d9d9d9 border, 2 px #1c81db with the focus. (The nine
// tabs between the rules are part of the text the pages share.)
inline QString field()
{
    return QStringLiteral("QLineEdit{border:1px solid #d9d9d9}\t\t\t\t\t\t\t\t\t"
                          "QLineEdit:focus{border:2px solid #1c81db}");
}

// A blue title of the given pixel size.
inline QString title(int pixels)
{
    return QStringLiteral("color:#1c81db;font-size:%1px").arg(pixels);
}

// The white caption on a blue title bar.
inline QString titleBarCaption()
{
    return QStringLiteral("QLabel{color:white;}");
}

// A tip under a field: red for a refusal, blue otherwise.
inline QString tip(bool isError)
{
    return isError ? QStringLiteral("QLabel{color:red;}") : QStringLiteral("QLabel{color:#1c81db;}");
}

// 12-pixel text in the given colour ("#838383" captions, "#252525" values,
// "#b2b2b2" hints ...).
inline QString smallText(const char *colour)
{
    return QStringLiteral("color:%1;font-size:12px;").arg(QLatin1String(colour));
}

// The frame of a question-mark picture: blue while the mouse is on it.
inline QString helpIconFrame(bool underMouse)
{
    return underMouse ? QStringLiteral("border:1px solid blue;") : QStringLiteral("border:0px ;");
}

// A white page or panel.
inline QString whiteBackground()
{
    return QStringLiteral("QWidget{background:white;}");
}

// The light scroll bars of the lists: white groove, #dbdbdb handle (#d0d0d0
// under the mouse, at least 80 px), no arrows, a 1 px #d7d7d7 line on the side
// of the content.
inline QString scrollBarHorizontal()
{
    return QStringLiteral("QScrollBar:horizontal{background:#FFFFFF;padding-left:3px;padding-right:3px;"
                          "padding-top:1px;padding-bottom:3px;border-top:1px solid #d7d7d7;}"
                          "QScrollBar::handle:horizontal{background:#dbdbdb;border-radius:0px;min-height:80px;}"
                          "QScrollBar::handle:horizontal:hover{background:#d0d0d0;}"
                          "QScrollBar::add-line:horizontal{background:url() center no-repeat;}"
                          "QScrollBar::sub-line:horizontal{background:url() center no-repeat;}");
}

inline QString scrollBarVertical()
{
    return QStringLiteral("QScrollBar:vertical{background:#FFFFFF;padding-top:3px;padding-bottom:3px;"
                          "padding-left:3px;padding-right:3px;border-left:1px solid #d7d7d7;}"
                          "QScrollBar::handle:vertical{background:#dbdbdb;border-radius:0px;min-height:80px;}"
                          "QScrollBar::handle:vertical:hover{background:#d0d0d0;}"
                          "QScrollBar::add-line:vertical{background:url() center no-repeat;}"
                          "QScrollBar::sub-line:vertical{background:url() center no-repeat;}");
}

} // namespace Styles
