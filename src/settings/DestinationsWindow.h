#pragma once
// The "Destinations" window of the settings: lists the user's own destinations and adds (from a
// file or pasted text), edits, tests, exports and removes them. Says where their tokens are kept.
#include "hosts/destinations/Destination.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace vimbra {
class Dialogs;
class PreferenceStore;
} // namespace vimbra

namespace vimbra::destinations {

class DestinationForm;
class DestinationStore;

class DestinationsWindow : public QWidget {
    Q_OBJECT
public:
    // tempFolder: where the test picture is made (the program's private temporary folder).
    DestinationsWindow(DestinationStore& store, Dialogs& dialogs,
                       const PreferenceStore& preferences, QString tempFolder,
                       QWidget* parent = nullptr);

    QString selectedName() const;
    void select(const QString& name);
    // The edit form while it is open.
    DestinationForm* form() const;

    void AddPastedClick();
    void AddFileClick();
    void EditClick();
    void TestClick();
    void ExportClick();
    void RemoveClick();

Q_SIGNALS:
    // A destination was added, changed, renamed or removed: the host choosers list them anew.
    void destinationsChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Lists the kept names again, selecting `selected` if it is there.
    void reload(const QString& selected);
    // Keeps the description read from bytes (pasted or from file); true when it was kept.
    bool addDescription(const QByteArray& bytes, const QString& from);
    // The selected destination as kept; nothing, and the user told why, when it cannot be read.
    std::optional<Destination> selected();
    void showResult(const QString& text);
    void enableButtons();

    DestinationStore& store_;
    Dialogs& dialogs_;
    const PreferenceStore& preferences_;
    const QString tempFolder_;
    QListWidget* list_;
    QLabel* note_;
    QPlainTextEdit* paste_;
    QPlainTextEdit* result_;
    QPushButton* edit_;
    QPushButton* test_;
    QPushButton* export_;
    QPushButton* remove_;
    QPointer<DestinationForm> form_;
};

// The note beside the list when no secret service keeps the tokens.
QString PrivateFileNote();

} // namespace vimbra::destinations
