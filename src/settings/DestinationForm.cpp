#include "settings/DestinationForm.h"

#include "hosts/destinations/SxcuImport.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vimbra::destinations {

namespace {

// A table of names and values that always ends with an empty row to type a new pair into; a
// row whose name is emptied is left out.
QTableWidget* PairTable(const QString& objectName, const NamedValues& pairs, QWidget* parent) {
    auto* table = new QTableWidget(0, 2, parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setMinimumHeight(80);
    const auto addRow = [table](const QString& name, const QString& value) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(name));
        table->setItem(row, 1, new QTableWidgetItem(value));
    };
    for (const auto& [name, value] : pairs)
        addRow(name, value);
    addRow({}, {});
    QObject::connect(table, &QTableWidget::itemChanged, table, [table, addRow] {
        const QTableWidgetItem* last = table->item(table->rowCount() - 1, 0);
        if (last != nullptr && !last->text().isEmpty())
            addRow({}, {});
    });
    return table;
}

NamedValues Pairs(const QTableWidget& table) {
    NamedValues out;
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem* name = table.item(row, 0);
        const QTableWidgetItem* value = table.item(row, 1);
        if (name == nullptr || name->text().trimmed().isEmpty())
            continue;
        out.append({name->text().trimmed(), value != nullptr ? value->text() : QString()});
    }
    return out;
}

QLineEdit* Edit(const QString& objectName, const QString& text, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    return edit;
}

QComboBox* Choice(const QString& objectName, const QStringList& items, int current,
                  QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItems(items);
    box->setCurrentIndex(current);
    return box;
}

} // namespace

DestinationForm::DestinationForm(const Destination& d, QWidget* parent)
    : QDialog(parent), version_(d.version) {
    setObjectName(QStringLiteral("DestinationForm"));
    setWindowTitle(QStringLiteral("Destination"));
    const QStringList methods{QStringLiteral("POST"), QStringLiteral("PUT"),
                              QStringLiteral("PATCH")};
    name_ = Edit(QStringLiteral("NameEdit"), d.name, this);
    method_ = Choice(
        QStringLiteral("MethodBox"), methods,
        static_cast<int>(std::max<qsizetype>(0, methods.indexOf(QString::fromLatin1(d.method)))),
        this);
    requestUrl_ = Edit(QStringLiteral("RequestUrlEdit"), d.requestUrl, this);
    parameters_ = PairTable(QStringLiteral("ParametersTable"), d.parameters, this);
    headers_ = PairTable(QStringLiteral("HeadersTable"), d.headers, this);
    body_ = Choice(QStringLiteral("BodyBox"),
                   {QStringLiteral("Multipart form"), QStringLiteral("Binary (the picture alone)")},
                   d.body == Destination::Body::Multipart ? 0 : 1, this);
    fileFormName_ = Edit(QStringLiteral("FileFormNameEdit"), d.fileFormName, this);
    arguments_ = PairTable(QStringLiteral("ArgumentsTable"), d.arguments, this);
    syntax_ = Choice(QStringLiteral("SyntaxBox"),
                     {QStringLiteral("{json:...} (newer)"), QStringLiteral("$json:...$ (older)")},
                     d.syntax == TemplateSyntax::Braces ? 0 : 1, this);
    url_ = Edit(QStringLiteral("UrlEdit"), d.url, this);
    thumbnailUrl_ = Edit(QStringLiteral("ThumbnailUrlEdit"), d.thumbnailUrl, this);
    deletionUrl_ = Edit(QStringLiteral("DeletionUrlEdit"), d.deletionUrl, this);
    errorMessage_ = Edit(QStringLiteral("ErrorMessageEdit"), d.errorMessage, this);
    regexList_ = new QPlainTextEdit(d.regexList.join(QLatin1Char('\n')), this);
    regexList_->setObjectName(QStringLiteral("RegexListEdit"));
    regexList_->setMaximumHeight(60);
    reason_ = new QLabel(this);
    reason_->setObjectName(QStringLiteral("Reason"));
    reason_->setWordWrap(true);
    QPalette red = reason_->palette();
    red.setColor(QPalette::WindowText, QColor(180, 0, 0));
    reason_->setPalette(red);

    const auto followBody = [this] {
        const bool multipart = body_->currentIndex() == 0;
        fileFormName_->setEnabled(multipart);
        arguments_->setEnabled(multipart);
    };
    connect(body_, &QComboBox::currentIndexChanged, this, followBody);
    followBody();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Method:"), method_);
    form->addRow(QStringLiteral("Request URL:"), requestUrl_);
    form->addRow(QStringLiteral("URL parameters:"), parameters_);
    form->addRow(QStringLiteral("Headers:"), headers_);
    form->addRow(QStringLiteral("Body:"), body_);
    form->addRow(QStringLiteral("File form name:"), fileFormName_);
    form->addRow(QStringLiteral("Arguments:"), arguments_);
    form->addRow(QStringLiteral("Template syntax:"), syntax_);
    form->addRow(QStringLiteral("URL:"), url_);
    form->addRow(QStringLiteral("Thumbnail URL:"), thumbnailUrl_);
    form->addRow(QStringLiteral("Deletion URL:"), deletionUrl_);
    form->addRow(QStringLiteral("Error message:"), errorMessage_);
    form->addRow(QStringLiteral("Regex list:"), regexList_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &DestinationForm::submit);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(reason_);
    layout->addWidget(buttons);
    resize(560, 720);
}

std::optional<Destination> DestinationForm::read(QString* reason) const {
    Destination d;
    d.name = name_->text().trimmed();
    d.version = version_;
    d.syntax = syntax_->currentIndex() == 0 ? TemplateSyntax::Braces : TemplateSyntax::Dollars;
    d.method = method_->currentText().toLatin1();
    d.requestUrl = requestUrl_->text().trimmed();
    d.parameters = Pairs(*parameters_);
    d.headers = Pairs(*headers_);
    d.body = body_->currentIndex() == 0 ? Destination::Body::Multipart : Destination::Body::Binary;
    d.fileFormName = fileFormName_->text().trimmed();
    d.arguments = Pairs(*arguments_);
    d.url = url_->text();
    d.thumbnailUrl = thumbnailUrl_->text();
    d.deletionUrl = deletionUrl_->text();
    d.errorMessage = errorMessage_->text();
    const QString regexes = regexList_->toPlainText();
    if (!regexes.trimmed().isEmpty())
        d.regexList = regexes.split(QLatin1Char('\n'));
    if (d.name.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("A destination needs a name.");
        return std::nullopt;
    }
    // Checked exactly as an imported description is.
    ImportResult checked = ParseSxcu(StoredSxcu(d));
    if (!checked.destination) {
        if (reason)
            *reason = checked.reason;
        return std::nullopt;
    }
    checked.destination->name = d.name;
    return checked.destination;
}

void DestinationForm::submit() {
    QString why;
    if (const auto d = read(&why)) {
        reason_->clear();
        Q_EMIT submitted(*d);
    } else {
        showReason(why);
    }
}

void DestinationForm::showReason(const QString& reason) {
    reason_->setText(reason);
}

QString DestinationForm::reason() const {
    return reason_->text();
}

} // namespace vimbra::destinations
