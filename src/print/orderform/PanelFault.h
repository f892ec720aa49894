#pragma once

#include <QString>

// The outcome of an order-form panel's input check: passed, or the message to
// show, who parents the box and which field gets the focus. The checks are
// plain functions so that the rules are tested without a window; the panel
// only carries the outcome out.
struct PanelFault
{
    // The parent of the information box.
    enum Parent { MainWindowParent, PanelParent };

    bool passed = true;
    QString title; // empty: no message, only the focus moves
    QString text;
    Parent parent = MainWindowParent;
    QString focus; // object name of the field to focus, empty for none

    static PanelFault pass() { return PanelFault(); }
    static PanelFault fail(const QString &title, const QString &text,
                           const QString &focus = QString(), Parent parent = MainWindowParent)
    {
        PanelFault f;
        f.passed = false;
        f.title = title;
        f.text = text;
        f.focus = focus;
        f.parent = parent;
        return f;
    }
    // A failure that only moves the focus.
    static PanelFault focusOnly(const QString &focus)
    {
        PanelFault f;
        f.passed = false;
        f.focus = focus;
        return f;
    }
};
