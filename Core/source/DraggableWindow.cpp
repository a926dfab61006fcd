/*
 * Turns left-button presses, moves and releases on a Qt Quick window into drag signals that carry
 * global positions. The press sets a flag that the other handlers check, and a release or Escape
 * clears it.
 */
#include <Core/DraggableWindow.h>

#include <QKeyEvent>
#include <QMouseEvent>

DraggableWindow::DraggableWindow(QWindow* parent) : QQuickWindow(parent) {}

DraggableWindow::~DraggableWindow() = default;

// The items of the window see every event first; the drag signals only
// report what happened.
void DraggableWindow::mousePressEvent(QMouseEvent* event)
{
    QQuickWindow::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
    {
        m_dragging = true;
        emit dragStart(event->globalPos());
    }
}

void DraggableWindow::mouseMoveEvent(QMouseEvent* event)
{
    QQuickWindow::mouseMoveEvent(event);
    // A move event has no single causing button, so the held set in buttons() is tested here
    // instead of button().
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        emit dragUpdate(event->globalPos());
}

void DraggableWindow::mouseReleaseEvent(QMouseEvent* event)
{
    QQuickWindow::mouseReleaseEvent(event);
    if (m_dragging && event->button() == Qt::LeftButton)
    {
        m_dragging = false;
        emit dragEnd(event->globalPos());
    }
}

void DraggableWindow::keyPressEvent(QKeyEvent* event)
{
    QQuickWindow::keyPressEvent(event);
    // With the flag cleared here, the later button release emits no dragEnd after dragCancel.
    if (m_dragging && event->key() == Qt::Key_Escape)
    {
        m_dragging = false;
        emit dragCancel();
    }
}
