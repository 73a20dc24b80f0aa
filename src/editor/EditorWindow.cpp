/*
 * Owns the document, the session that edits it and the canvas that shows it, and turns buttons,
 * keys and the wheel into calls on them. Keys reach handleKey() through the event filter on the
 * canvas and its viewport, or through keyPressEvent() when no filter took them. After a change to
 * the document or the session, refresh() brings the width label, the undo and redo buttons and the
 * picture up to date. Done runs through accept() to done(), which renders the result; Cancel,
 * Escape and closing the window run through reject(), which may ask first.
 */
#include "editor/EditorWindow.h"

#include "editor/EditorCanvas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <array>
#include <cmath>

namespace vimbra::editor {

namespace {

// The values carry no alpha; QColor::fromRgb() ignores it and gives opaque colours.
struct PaletteColour {
    QRgb rgb;
    const char* name;
};
constexpr std::array<PaletteColour, 8> kPalette{{
    {0xe51c23, "red"},
    {0xff9800, "orange"},
    {0xffeb3b, "yellow"},
    {0x4caf50, "green"},
    {0x2196f3, "blue"},
    {0x9c27b0, "purple"},
    {0x000000, "black"},
    {0xffffff, "white"},
}};

// Room the window takes around the picture (tool bar, frame), in points.
constexpr int kChromeWidth = 40;
constexpr int kChromeHeight = 110;
constexpr qreal kZoomStep = 1.25;

QIcon Swatch(QRgb rgb) {
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromRgb(rgb));
    // A one-pixel pen on a 15 x 15 rectangle touches pixels 0 to 15, the full icon, and its dark
    // line keeps the white swatch visible. The painter is a temporary, so it has ended before the
    // icon takes the pixmap.
    QPainter(&pixmap).drawRect(0, 0, 15, 15);
    return QIcon(pixmap);
}

QToolButton* SmallButton(QWidget* parent, const QString& text, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(tip);
    // A click must not take the focus from the canvas, or typed text and shortcuts would stop
    // going there.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

QString EditorWindow::DropQuestion() {
    return QStringLiteral("Drop this capture and the marks drawn on it?");
}

// session_ keeps a reference to document_, and the canvas one to session_, so document_ has to
// stay declared before session_ in the class.
EditorWindow::EditorWindow(const QImage& capture, std::function<bool(const QString&)> confirmDrop,
                           QWidget* parent)
    : QDialog(parent), document_(capture), session_(document_),
      confirmDrop_(std::move(confirmDrop)) {
    // A window of its own (the desktop places it where it gives no placement), with the usual
    // buttons of its frame.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Edit capture"));
    setObjectName(QStringLiteral("CaptureEditor"));

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    tools_ = new QButtonGroup(this);
    for (const ToolInfo& t : Tools()) {
        auto* b = SmallButton(
            this, QString(QChar::fromLatin1(t.key)),
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(t.name)).arg(QChar::fromLatin1(t.key)));
        b->setCheckable(true);
        b->setObjectName(QStringLiteral("Tool") + QChar::fromLatin1(t.key));
        // The button's id is the Tool value itself, which lets idClicked cast it straight back.
        tools_->addButton(b, static_cast<int>(t.tool));
        toolButtons_.insert(static_cast<int>(t.tool), b);
        bar->addWidget(b);
    }
    connect(tools_, &QButtonGroup::idClicked, this,
            [this](int id) { chooseTool(static_cast<Tool>(id)); });
    bar->addSpacing(8);
    auto* colours = new QButtonGroup(this);
    for (const PaletteColour& c : kPalette) {
        auto* b =
            SmallButton(this, {}, QStringLiteral("Colour: %1").arg(QString::fromUtf8(c.name)));
        b->setIcon(Swatch(c.rgb));
        b->setCheckable(true);
        b->setChecked(QColor::fromRgb(c.rgb) == session_.colour());
        colours->addButton(b);
        connect(b, &QToolButton::clicked, this, [this, rgb = c.rgb] {
            session_.setColour(QColor::fromRgb(rgb));
            refresh();
        });
        bar->addWidget(b);
    }
    bar->addSpacing(8);
    auto* thinner = SmallButton(this, QStringLiteral("-"), QStringLiteral("Thinner ([)"));
    width_ = new QLabel(this);
    auto* thicker = SmallButton(this, QStringLiteral("+"), QStringLiteral("Thicker (])"));
    connect(thinner, &QToolButton::clicked, this, [this] {
        session_.setWidth(session_.width() - 1);
        refresh();
    });
    connect(thicker, &QToolButton::clicked, this, [this] {
        session_.setWidth(session_.width() + 1);
        refresh();
    });
    bar->addWidget(thinner);
    bar->addWidget(width_);
    bar->addWidget(thicker);
    bar->addSpacing(8);
    undo_ = SmallButton(this, QStringLiteral("Undo"), QStringLiteral("Undo (Ctrl+Z)"));
    redo_ = SmallButton(this, QStringLiteral("Redo"), QStringLiteral("Redo (Ctrl+Shift+Z)"));
    connect(undo_, &QAbstractButton::clicked, this, [this] {
        // Text still being typed becomes a mark first, so that undo acts on a document that
        // already holds it.
        session_.finishText();
        document_.undo();
        refresh();
    });
    connect(redo_, &QAbstractButton::clicked, this, [this] {
        session_.finishText();
        document_.redo();
        refresh();
    });
    bar->addWidget(undo_);
    bar->addWidget(redo_);
    auto* fit =
        SmallButton(this, QStringLiteral("Fit"), QStringLiteral("Fit to the window (Ctrl+0)"));
    auto* actual = SmallButton(this, QStringLiteral("1:1"),
                               QStringLiteral("One capture pixel per screen pixel (Ctrl+1)"));
    connect(fit, &QToolButton::clicked, this, [this] { setZoom(fitZoom()); });
    connect(actual, &QToolButton::clicked, this, [this] { setZoom(1); });
    bar->addWidget(fit);
    bar->addWidget(actual);
    bar->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setToolTip(QStringLiteral("Drop the capture (Escape)"));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setToolTip(QStringLiteral("Hand the edited picture on (Ctrl+Return)"));
    for (QPushButton* b : {cancel, done}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
    }
    cancel_ = cancel;
    done_ = done;
    connect(cancel, &QPushButton::clicked, this, &EditorWindow::reject);
    connect(done, &QPushButton::clicked, this, &EditorWindow::accept);

    canvas_ = new EditorCanvas(session_, nullptr);
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The scroll area takes ownership of the canvas, which was made without a parent.
    scroll_->setWidget(canvas_);
    scroll_->setFocusPolicy(Qt::NoFocus);
    // The canvas has the focus, so its keys are seen here before it gets them. The viewport is
    // watched for the wheel, which the canvas leaves unhandled and Qt passes up to its parent.
    canvas_->installEventFilter(this);
    scroll_->viewport()->installEventFilter(this);
    connect(canvas_, &EditorCanvas::edited, this, &EditorWindow::refresh);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    // Ends in refresh(), which uses the canvas, the label and the undo and redo buttons, so all of
    // them must exist by now.
    chooseTool(Tool::Rectangle);
    canvas_->setZoom(fitZoom());
    // As large as the picture at that zoom needs, within the screen.
    const QScreen* screen = this->screen();
    const QRect avail = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Adds 20 x 70 points where fitZoom() set aside 40 x 110, so a window sized to a fitted
    // picture stays a little inside the screen. The lower limit of 640 x 200 leaves room for the
    // tool bar with a small picture.
    const QSize want = canvas_->size() + QSize(kChromeWidth - 20, kChromeHeight - 40);
    resize(want.expandedTo(QSize(std::min(avail.width(), 640), 200)).boundedTo(avail.size()));
    move(avail.center() - rect().center());
    canvas_->setFocus();
    refresh();
}

EditorWindow::~EditorWindow() = default;

QAbstractButton* EditorWindow::toolButton(Tool tool) const {
    return toolButtons_.value(static_cast<int>(tool));
}

qreal EditorWindow::fitZoom() const {
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return 1;
    const QSize room = screen->availableGeometry().size() - QSize(kChromeWidth, kChromeHeight);
    const qreal ratio = devicePixelRatioF();
    const QSize picture = document_.capture().size();
    if (picture.isEmpty() || room.isEmpty())
        return 1;
    // Room is in points and the zoom in device pixels, hence the ratio. A 2880 x 1800 picture on a
    // 1440 x 900 screen at ratio 2 has 1400 x 790 points, or 2800 x 1580 device pixels, and gets
    // min(1, 0.97, 0.88) = 0.88. The 1.0 keeps small captures from being enlarged.
    return std::min(
        {1.0, room.width() * ratio / picture.width(), room.height() * ratio / picture.height()});
}

void EditorWindow::setZoom(qreal zoom) {
    canvas_->setZoom(zoom);
}

void EditorWindow::chooseTool(Tool tool) {
    canvas_->redraw(session_.finishText());
    session_.setTool(tool);
    // Needed when the tool was chosen by key. setChecked() does not emit idClicked, so this does
    // not call back into chooseTool().
    if (QAbstractButton* b = toolButton(tool))
        b->setChecked(true);
    canvas_->setCursor(tool == Tool::Select ? Qt::ArrowCursor
                       : tool == Tool::Text ? Qt::IBeamCursor
                                            : Qt::CrossCursor);
    canvas_->update();
    refresh();
}

// Repaints the whole view, because undo, redo and a new colour or width come here without an area
// to redraw.
void EditorWindow::refresh() {
    width_->setText(QStringLiteral("Width %1").arg(session_.width()));
    undo_->setEnabled(document_.canUndo());
    redo_->setEnabled(document_.canRedo());
    canvas_->update();
}

void EditorWindow::done(int r) {
    if (r == Accepted) {
        // The order matters: finishing the text puts it into the rendered picture, and result_ has
        // to be set before QDialog::done() announces the end to listeners that read result().
        session_.finishText();
        result_ = document_.render();
    }
    QDialog::done(r);
}

void EditorWindow::reject() {
    // QDialog sends a close of the window here too, so returning early keeps it open. A drag in
    // progress blocks leaving. Text being typed counts as work only when it is not empty, and
    // without a confirmDrop_ the capture goes unasked.
    if (session_.dragging())
        return;
    // Marks are work: they go only when the user says so.
    if ((document_.changed() || (session_.typing() && !session_.pending()->text.isEmpty())) &&
        confirmDrop_ && !confirmDrop_(DropQuestion()))
        return;
    QDialog::done(Rejected);
}

bool EditorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::Wheel && watched == scroll_->viewport()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // No limit is needed here, as the canvas clamps the zoom to 0.02 .. 16.
            setZoom(canvas_->zoom() * (wheel->angleDelta().y() > 0 ? kZoomStep : 1 / kZoomStep));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditorWindow::keyPressEvent(QKeyEvent* event) {
    if (!handleKey(event))
        QWidget::keyPressEvent(event); // not QDialog's: Return and Escape are ours
}

// Returns true when the key was used. The order decides the meaning: Ctrl shortcuts work even
// while typing, then text takes the keys, then Escape, Delete, brackets and tool letters apply. A
// key that gets false can come back through the viewport's filter and keyPressEvent(), so a false
// return must leave everything unchanged.
bool EditorWindow::handleKey(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event->key();
    const bool ctrl = mods & Qt::ControlModifier;
    if (ctrl && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        accept();
        return true;
    }
    // Going through the button means that the shortcut does nothing while the button is disabled.
    if (ctrl && key == Qt::Key_Z) {
        (mods & Qt::ShiftModifier ? redo_ : undo_)->click();
        return true;
    }
    if (ctrl && key == Qt::Key_Y) {
        redo_->click();
        return true;
    }
    // On many keyboards plus is Shift and the equals key, so both codes count.
    if (ctrl && (key == Qt::Key_Plus || key == Qt::Key_Equal)) {
        setZoom(canvas_->zoom() * kZoomStep);
        return true;
    }
    if (ctrl && key == Qt::Key_Minus) {
        setZoom(canvas_->zoom() / kZoomStep);
        return true;
    }
    if (ctrl && key == Qt::Key_0) {
        setZoom(fitZoom());
        return true;
    }
    if (ctrl && key == Qt::Key_1) {
        setZoom(1);
        return true;
    }
    if (session_.typing()) {
        // Keys are the text's while it is typed.
        if (key == Qt::Key_Escape)
            canvas_->redraw(session_.dropText());
        else if (key == Qt::Key_Return || key == Qt::Key_Enter)
            canvas_->redraw(session_.finishText());
        else if (key == Qt::Key_Backspace)
            canvas_->redraw(session_.backspace());
        else if (!event->text().isEmpty() && event->text().at(0).isPrint() && !ctrl)
            canvas_->redraw(session_.type(event->text()));
        else
            return false;
        refresh();
        return true;
    }
    // Reached only when no text is being typed: a first Escape drops the text, a second one leaves
    // the editor.
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Shift is let through, so Shift+R still chooses the rectangle.
    if (ctrl || (mods & Qt::AltModifier))
        return false;
    if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        canvas_->redraw(session_.deleteSelected());
        refresh();
        return true;
    }
    if (key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight) {
        session_.setWidth(session_.width() + (key == Qt::Key_BracketRight ? 1 : -1));
        refresh();
        return true;
    }
    // Tool keys are capital letters, as Qt's key codes are: 'R' - 'A' = 17, and Key_A + 17 is
    // Key_R.
    for (const ToolInfo& t : Tools())
        if (key == Qt::Key_A + (t.key - 'A')) {
            chooseTool(t.tool);
            return true;
        }
    return false;
}

} // namespace vimbra::editor
