#pragma once
#include <QDialog>

class QLabel;

namespace vimbra {

struct HostAddresses;
class ShellOpen;
class TClickLabel;

// The about window: a background picture, the credit text and two links to the maker's pages.
// Created once and kept: closing it only hides it, and it is shown again unchanged.
//
// The Windows build extends its glass frame over the whole window where the desktop composes;
// window managers here have no such sheet, so the window simply shows its background picture.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    TAboutForm(const HostAddresses& hosts, ShellOpen& shell, QWidget* parent = nullptr);

    QLabel* Image1() const { return image1_; }
    QLabel* Label1() const { return label1_; }
    TClickLabel* Image2() const { return image2_; }
    TClickLabel* Label2() const { return label2_; }

    // Opens the donation page; the result is ignored.
    void Image2Click();
    // Opens the maker's home page; the result is ignored.
    void Label2Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Nothing to do on close: the window is hidden and kept for the next showing.
    void FormClose() {}

    ShellOpen& shell_;
    QString homePage_;
    QString donationPage_;
    QLabel* image1_;
    QLabel* label1_;
    TClickLabel* image2_;
    TClickLabel* label2_;
};

} // namespace vimbra
