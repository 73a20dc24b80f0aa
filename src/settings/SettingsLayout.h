#pragma once
// The arrangement of the settings window: every control at its place with its caption and
// hint, built from one table. Behaviour lives in TSettings.
#include <QHash>
#include <QString>

class QAbstractButton;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace vimbra {

struct SettingsControls {
    QHash<QString, QAbstractButton*> buttons;  // check boxes and radio buttons, by control name
    QHash<QString, QLineEdit*> edits;          // edits, by control name
    QHash<QString, QButtonGroup*> radioGroups; // by group name of the preference table
    QToolButton* speedButton5 = nullptr;       // the folder-choice button beside FolderEdit
    QPushButton* destinationsButton = nullptr; // opens the window of the user's destinations
};

// Creates the group boxes, controls and labels on the form (701 x 296 client area) in their
// laid-out states and returns the preference controls.
SettingsControls BuildSettingsLayout(QWidget& form);

} // namespace vimbra
