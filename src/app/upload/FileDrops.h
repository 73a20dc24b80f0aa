#pragma once
#include <QObject>
#include <QStringList>

#include <functional>

class QMimeData;
class QWidget;

namespace vimbra {

// The local files of a drag (text/uri-list), in the order given; other addresses are left out.
QStringList DroppedLocalFiles(const QMimeData* data);

// Accepts files dragged from a file manager onto the watched widgets (for a list, its viewport
// too) and hands their names over in order, from the event loop once the drop is over. Drags that
// carry no local file are not accepted.
class FileDrops final : public QObject {
    Q_OBJECT
public:
    explicit FileDrops(std::function<void(const QStringList&)> dropped, QObject* parent = nullptr);
    void watch(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(const QStringList&)> dropped_;
};

} // namespace vimbra
