#include "controls/AboutForm.h"

#include "controls/Artwork.h"
#include "controls/ClickLabel.h"
#include "controls/DesignFont.h"
#include "controls/FormPlacement.h"
#include "platform/ShellOpen.h"
#include "storage/HostAddresses.h"

#include <QCloseEvent>
#include <QLabel>

#include <algorithm>

namespace vimbra {

namespace {
constexpr QSize kClientSize(253, 169);
}

TAboutForm::TAboutForm(const HostAddresses& hosts, ShellOpen& shell, QWidget* parent)
    : QDialog(parent), shell_(shell), homePage_(hosts.makerHomePage()),
      donationPage_(hosts.donationPage()) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    // Close box only: no minimise, no maximise, no context help.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    resize(kClientSize);
    setFont(DesignFont());

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(artwork::AboutBackground());
    image1_->setGeometry(QRect(QPoint(0, 0), image1_->pixmap().size()));

    label1_ = new QLabel(this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label1_->setWordWrap(true);
    label1_->setText(QStringLiteral("Application developed by ") + hosts.makerDomain() +
                     QStringLiteral("\n\nPlease leave a comment in the website\n"
                                    "if you need help or wish to report any bug."));
    // Laid out 206 pixels wide; a longer line (a long domain, a wider font) may use the width up
    // to the window's edge and wraps beyond it.
    const int textWidth = kClientSize.width() - 24 - 4;
    label1_->setGeometry(24, 8, textWidth, std::max(52, label1_->heightForWidth(textWidth)));

    image2_ = new TClickLabel(this);
    image2_->setObjectName(QStringLiteral("Image2"));
    image2_->setPixmap(artwork::DonatePicture());
    image2_->setGeometry(QRect(QPoint(183, 119), image2_->pixmap().size()));
    connect(image2_, &TClickLabel::clicked, this, &TAboutForm::Image2Click);

    label2_ = new TClickLabel(this);
    label2_->setObjectName(QStringLiteral("Label2"));
    label2_->setText(QStringLiteral("by ") + hosts.makerAddress());
    // At (151, 156), 102 pixels wide; a longer address grows leftwards to stay inside.
    const int linkWidth = std::max(102, label2_->sizeHint().width());
    const int linkHeight = std::max(13, label2_->sizeHint().height());
    label2_->setGeometry(std::max(0, std::min(151, kClientSize.width() - linkWidth)),
                         std::min(156, kClientSize.height() - linkHeight), linkWidth, linkHeight);
    QPalette blue = label2_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label2_->setPalette(blue);
    connect(label2_, &TClickLabel::clicked, this, &TAboutForm::Label2Click);

    CentreOnScreen(*this);
}

void TAboutForm::Image2Click() {
    shell_.openUrl(donationPage_);
}

void TAboutForm::Label2Click() {
    shell_.openUrl(homePage_);
}

void TAboutForm::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

} // namespace vimbra
