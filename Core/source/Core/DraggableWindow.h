#pragma once

#include <Core/CoreExport.h>

#include <QPoint>
#include <QQuickWindow>

// A QML window that reports mouse drags with the left button in screen
// coordinates; Escape during a drag cancels it.
class SORVAN_CORE_EXPORT DraggableWindow : public QQuickWindow
{
    Q_OBJECT

public:
    explicit DraggableWindow(QWindow* parent = nullptr);
    ~DraggableWindow() override;

signals:
    void dragStart(QPoint position);
    void dragEnd(QPoint position);
    void dragUpdate(QPoint position);
    void dragCancel();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_dragging = false;
};
