#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"

#include "app/ui/kit/Utilities/WindowDragGesture.h"

namespace kestrovane {

TitlebarWindowDragView::TitlebarWindowDragView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName("titlebarWindowDrag");
    WindowDragGesture::attach(*this);
}

}
