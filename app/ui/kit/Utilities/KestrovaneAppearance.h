#pragma once

#include <QPalette>
#include <QWidget>

namespace kestrovane::KestrovaneAppearance {

// The dark appearance the application keeps whatever the desktop's colour scheme: the Fusion style's
// palette made from the kit's dark system colours. The window colour is slightly translucent, so the
// plate of a window with a clear background lets a compositing desktop show through a little.
QPalette forcedDark();

// Gives the application the Fusion style and the dark palette, with an opaque window colour, so that
// every window starts dark.
void applyToApplication();

// The root view set up to be a window's content: the forced dark appearance on it and its children
// (under the colours it set itself), its own background filled. Returns the root.
QWidget* hostingView(QWidget* rootView);

// The content of a floating window that must answer its first click: dark as above, with its content
// from the window's very top edge, taking every press that none of its children claims, and shown
// without taking the keyboard from the active window.
class FirstMouseHostingView : public QWidget {
public:
    explicit FirstMouseHostingView(QWidget* rootView, QWidget* parent = nullptr);

    QWidget* rootView() const { return m_rootView; }

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QWidget* m_rootView;
};

// The root view inside a FirstMouseHostingView, which is returned.
FirstMouseHostingView* firstMouseHostingView(QWidget* rootView);

}
