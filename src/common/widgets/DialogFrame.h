#pragma once

class QWidget;

// The 1-pixel rgb(240, 220, 230) frame the small frameless dialogs paint
// around themselves, its sides starting below the title bar. Call from the
// dialog's paintEvent.
enum class DialogFrameEdges {
    // Top edge, both sides from the title bar down, bottom edge, all inside
    // the dialog.
    Inside,
    // The print dialog's frame: the left side and the bottom line end one
    // pixel below the dialog and the right side runs from its bottom corner
    // to one pixel right of it at the title bar.
    PrintDialog,
};

void paintDialogFrame(QWidget *dialog, int titleBarHeight, DialogFrameEdges edges);
