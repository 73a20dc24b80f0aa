#pragma once
#include "platform/Clipboard.h"

namespace vimbra {

// The system clipboard through QClipboard.
class QtClipboard final : public Clipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject* parent = nullptr);
    void setText(const QString& text) override;
    QString text() const override;
    void setImage(const QImage& image) override;
    bool hasImage() const override;
    QImage image() const override;
};

} // namespace vimbra
