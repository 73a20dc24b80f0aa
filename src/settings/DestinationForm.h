#pragma once
// The form that edits every field of a destination. What it holds is checked as the importer
// checks a description (the same rules, the same reasons) before it is handed on.
#include "hosts/destinations/Destination.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

namespace vimbra::destinations {

class DestinationForm : public QDialog {
    Q_OBJECT
public:
    explicit DestinationForm(const Destination& destination, QWidget* parent = nullptr);

    // The destination the fields describe; nothing, and why in reason, when the importer would
    // refuse it.
    std::optional<Destination> read(QString* reason) const;
    // Shows why the destination cannot be kept as it is; the form stays open.
    void showReason(const QString& reason);
    QString reason() const;

Q_SIGNALS:
    // OK was pressed on a destination the importer takes; whoever keeps it closes the form
    // (accept()) or shows why it cannot (showReason).
    void submitted(const vimbra::destinations::Destination& destination);

private:
    void submit();

    const QString version_;
    QLineEdit* name_;
    QComboBox* method_;
    QLineEdit* requestUrl_;
    QTableWidget* parameters_;
    QTableWidget* headers_;
    QComboBox* body_;
    QLineEdit* fileFormName_;
    QTableWidget* arguments_;
    QComboBox* syntax_;
    QLineEdit* url_;
    QLineEdit* thumbnailUrl_;
    QLineEdit* deletionUrl_;
    QLineEdit* errorMessage_;
    QPlainTextEdit* regexList_;
    QLabel* reason_;
};

} // namespace vimbra::destinations
