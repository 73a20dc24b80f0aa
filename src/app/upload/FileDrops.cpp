/*
 * Filters the drag events of watched widgets: a drag with local files is accepted on entering and
 * moving, and a drop passes the file names to the callback through the event queue. Events not
 * taken here go on to the widget.
 */
#include "app/upload/FileDrops.h"

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace vimbra {

QStringList DroppedLocalFiles(const QMimeData* data) {
    QStringList files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

FileDrops::FileDrops(std::function<void(const QStringList&)> dropped, QObject* parent)
    : QObject(parent), dropped_(std::move(dropped)) {}

void FileDrops::watch(QWidget* target) {
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    // A scroll area's viewport is a widget of its own that receives the drags over the contents,
    // so it needs both settings too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(target)) {
        area->viewport()->setAcceptDrops(true);
        area->viewport()->installEventFilter(this);
    }
}

bool FileDrops::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (DroppedLocalFiles(e->mimeData()).isEmpty())
            return QObject::eventFilter(watched, event);
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // The names are copied out now, since the drag's data need not outlive this event.
        const QStringList files = DroppedLocalFiles(e->mimeData());
        if (files.isEmpty())
            return QObject::eventFilter(watched, event);
        e->acceptProposedAction();
        // Handled once the drop is over, so a message box about a file never holds up the
        // program the files were dragged from.
        QMetaObject::invokeMethod(
            this, [this, files] { dropped_(files); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

} // namespace vimbra
