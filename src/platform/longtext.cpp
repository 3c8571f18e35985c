#include "longtext.h"
#include "system.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {

// QLineEdit's own margins around the line of text, in pixels.
constexpr int HorizontalMargin = 2;

// An edit of more characters than this at once is a big one: it is made with a
// new text rather than through Qt's line edit, which keeps one record of some
// 20 bytes per character inserted or removed, for the life of the field, so
// that pasting or clearing ten million characters would hold hundreds of
// megabytes. Only the last edit may be a big one in the history, and only for
// a while: it holds what it removed, the whole text when the field is cleared.
constexpr qsizetype BigEdit = TLongText::LongFrom;

// The characters that end a word for Qt's word moves, besides blanks
// (QTextLayout's SkipWords, which the field uses for Ctrl+Left and Ctrl+Right).
bool isWordSeparator(QChar c)
{
    static constexpr char16_t separators[] = u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\";
    return std::find(std::begin(separators), std::end(separators) - 1, c.unicode()) !=
           std::end(separators) - 1;
}

int nextWord(const QString &text, int position)
{
    const int length = int(text.size());
    if (position < 0 || position >= length)
        return position;
    if (isWordSeparator(text[position])) {
        while (position < length && isWordSeparator(text[position]))
            ++position;
    } else {
        while (position < length && !text[position].isSpace() && !isWordSeparator(text[position]))
            ++position;
    }
    while (position < length && text[position].isSpace())
        ++position;
    return position;
}

int previousWord(const QString &text, int position)
{
    if (position <= 0 || position > text.size())
        return position;
    while (position > 0 && text[position - 1].isSpace())
        --position;
    if (position > 0 && isWordSeparator(text[position - 1])) {
        while (position > 0 && isWordSeparator(text[position - 1]))
            --position;
    } else {
        while (position > 0 && !text[position - 1].isSpace() &&
               !isWordSeparator(text[position - 1]))
            --position;
    }
    return position;
}

// The next or previous user-perceived character's boundary, looked for in a
// stretch around the position that grows until it holds one.
int graphemeStep(const QString &text, int position, bool forward)
{
    const int length = int(text.size());
    if (forward ? position >= length : position <= 0)
        return position;
    for (int span = 32;; span *= 4) {
        const int from = std::max(0, position - span);
        const int to = std::min(length, position + span);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.constData() + from,
                                   to - from);
        finder.setPosition(position - from);
        const qsizetype found = forward ? finder.toNextBoundary() : finder.toPreviousBoundary();
        if (found >= 0) {
            // The stretch's own ends need not be boundaries of the whole text.
            const int at = from + int(found);
            if (forward ? at < to || to == length : at > from || from == 0)
                return at;
        }
        if (from == 0 && to == length)
            return forward ? length : 0;
    }
}

// The keys that move the cursor by a character or a word, selecting or not.
struct TMove
{
    QKeySequence::StandardKey Key;
    bool Word;
    bool Forward;
    bool Select;
};
constexpr TMove Moves[] = {
    {QKeySequence::MoveToNextChar, false, true, false},
    {QKeySequence::MoveToPreviousChar, false, false, false},
    {QKeySequence::SelectNextChar, false, true, true},
    {QKeySequence::SelectPreviousChar, false, false, true},
    {QKeySequence::MoveToNextWord, true, true, false},
    {QKeySequence::MoveToPreviousWord, true, false, false},
    {QKeySequence::SelectNextWord, true, true, true},
    {QKeySequence::SelectPreviousWord, true, false, true},
};

// A key that types its text, as Qt's line edit takes it (QInputControl's
// isAcceptableInput).
bool isTyped(const QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c.category() == QChar::Other_Format)
        return true;
    if (event->modifiers() == Qt::ControlModifier ||
        event->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier))
        return false;
    if (c.isPrint() || c.category() == QChar::Other_PrivateUse)
        return true;
    return c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

const TMove *moveFor(QKeyEvent *event)
{
    const auto found = std::ranges::find_if(
        Moves, [event](const TMove &move) { return event->matches(move.Key); });
    return found == std::end(Moves) ? nullptr : found;
}

} // namespace

QString Spliced(const QString &text, qsizetype start, qsizetype end, QStringView inserted)
{
    QString result;
    result.reserve(text.size() - (end - start) + inserted.size());
    result.append(QStringView(text).left(start));
    result.append(inserted);
    result.append(QStringView(text).mid(end));
    return result;
}

TLongText::TLongText(QLineEdit *edit, std::function<QRect()> textRect)
    : QObject(edit), FEdit(edit), FTextRect(std::move(textRect))
{
    connect(edit, &QLineEdit::textChanged, this, &TLongText::textChanged);
    connect(edit, &QLineEdit::textEdited, this, [this] { FEdited = true; });
    connect(edit, &QLineEdit::cursorPositionChanged, this, &TLongText::cursorMoved);
    connect(edit, &QLineEdit::selectionChanged, this, &TLongText::cursorMoved);
    FGiveBack.setSingleShot(true);
    FGiveBack.setInterval(200);
    FGiveBack.callOnTimeout(this, [] { GiveBackFreedMemory(); });
    FForgetBigEdit.setSingleShot(true);
    FForgetBigEdit.setInterval(KeepBigEditFor);
    FForgetBigEdit.callOnTimeout(this, &TLongText::forgetBigEdit);
    FBlink.setInterval(QGuiApplication::styleHints()->cursorFlashTime() / 2);
    FBlink.callOnTimeout(this, [this] {
        if (!FEdit->hasFocus()) {
            FBlink.stop();
            FCursorOn = true;
        } else {
            FCursorOn = !FCursorOn;
        }
        FEdit->update(CursorBox());
    });
}

TLongText::~TLongText() = default;

bool TLongText::Active() const
{
    return FEdit->echoMode() == QLineEdit::NoEcho;
}

void TLongText::SwitchOnBeforeGrowing(qsizetype growth)
{
    if (!Active() && FEdit->text().size() + growth > LongFrom)
        setActive(true);
}

void TLongText::setActive(bool active)
{
    if (active == Active())
        return;
    // The hints NoEcho would give input methods are a password's: keep the field's.
    const Qt::InputMethodHints hints = FEdit->inputMethodHints();
    FSwitching = true;
    FEdit->setEchoMode(active ? QLineEdit::NoEcho : QLineEdit::Normal);
    FSwitching = false;
    FEdit->setInputMethodHints(hints);
    FShown.reset();
    FFirst = 0;
    if (active)
        ensureCursorVisible();
    FEdit->update();
}

bool TLongText::OwnsUndo() const
{
    return Active() || !FHistory.empty();
}

void TLongText::textChanged()
{
    FShown.reset();
    if (FSwitching)
        return;
    const bool edited = std::exchange(FEdited, false);
    if (!FEditing) {
        // An edit of Qt's own, or a new text: Qt's history is in charge again,
        // except for an edit that makes a short text long, which begins ours.
        forgetHistory();
        const QString text = FEdit->text();
        if (edited && FShortKnown && text.size() > LongFrom) {
            const qsizetype shortest = std::min(FShort.size(), text.size());
            qsizetype prefix = 0;
            while (prefix < shortest && FShort[prefix] == text[prefix])
                ++prefix;
            qsizetype suffix = 0;
            while (suffix < shortest - prefix &&
                   FShort[FShort.size() - 1 - suffix] == text[text.size() - 1 - suffix])
                ++suffix;
            const qsizetype inserted = text.size() - prefix - suffix;
            if (inserted <= BigEdit) {
                TEditRecord edit{int(prefix),
                                 FShort.mid(prefix, FShort.size() - prefix - suffix),
                                 text.mid(prefix, inserted),
                                 TEditKind::Other,
                                 FCursor,
                                 FAnchor};
                if (edit.Removed.isEmpty() && edit.Pos == FCursor && FCursor == FAnchor)
                    edit.Kind = TEditKind::Typing;
                record(std::move(edit));
            }
        }
    }
    const qsizetype length = FEdit->text().size();
    if (!FShortKnown || length > LongFrom)
        FGiveBack.start();
    // Never a share of a long text, which would be copied whole at its next edit.
    FShortKnown = length <= LongFrom;
    FShort = FShortKnown ? FEdit->text() : QString();
    if (length > LongFrom)
        setActive(true);
    else if (length <= LongFrom / 2)
        setActive(false);
    cursorMoved();
}

void TLongText::cursorMoved()
{
    FCursor = FEdit->cursorPosition();
    FAnchor = anchor();
    if (!Active())
        return;
    FCursorOn = true;
    if (FEdit->hasFocus() && FBlink.interval() > 0)
        FBlink.start();
    ensureCursorVisible();
    FEdit->update();
}

QString TLongText::shownText(qsizetype from, qsizetype length) const
{
    // Shown as the field shows it: control characters and line breaks as blanks.
    QString shown = FEdit->text().mid(from, length);
    for (QChar &c : shown) {
        if ((c.unicode() < 0x20 && c != u'\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return shown;
}

namespace {

std::unique_ptr<QTextLayout> laidOut(const QString &text, const QLineEdit *edit)
{
    auto layout = std::make_unique<QTextLayout>(text, edit->font());
    QTextOption option;
    option.setTextDirection(edit->layoutDirection());
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

int lineWidth(const QRect &textRect)
{
    return std::max(1, textRect.width() - 2 * HorizontalMargin);
}

} // namespace

const QTextLayout &TLongText::shown() const
{
    if (FShown && FShownFirst == FFirst)
        return *FShown;
    // From the first character shown, as much text as fills the line.
    const qsizetype length = FEdit->text().size();
    const int width = lineWidth(FTextRect());
    qsizetype count = 256;
    for (;;) {
        FShown = laidOut(shownText(FFirst, count), FEdit);
        if (FShown->lineAt(0).naturalTextWidth() > width || FFirst + count >= length)
            break;
        count *= 2;
    }
    FShownFirst = FFirst;
    return *FShown;
}

qreal TLongText::xOf(int offset) const
{
    const QTextLayout &layout = shown();
    if (offset < FFirst || offset > FFirst + layout.text().size())
        return offset < FFirst ? -1 : std::numeric_limits<qreal>::max();
    return layout.lineAt(0).cursorToX(offset - FFirst);
}

int TLongText::startShowingAtRightEdge(int offset) const
{
    const int width = lineWidth(FTextRect());
    for (int span = 256;; span *= 2) {
        const int from = std::max(0, offset - span);
        const auto layout = laidOut(shownText(from, offset - from), FEdit);
        const QTextLine line = layout->lineAt(0);
        const qreal end = line.cursorToX(offset - from);
        if (end < width && from > 0)
            continue;
        if (end < width)
            return 0;
        const qreal target = end - (width - 1);
        int start = line.xToCursor(target);
        while (start < offset - from && line.cursorToX(start) < target)
            start = layout->nextCursorPosition(start);
        return from + start;
    }
}

void TLongText::ensureCursorVisible()
{
    const qsizetype length = FEdit->text().size();
    const int cursor = FEdit->cursorPosition();
    FFirst = int(std::min<qsizetype>(FFirst, length));
    if (cursor < FFirst)
        FFirst = cursor;
    else if (xOf(cursor) >= lineWidth(FTextRect()))
        FFirst = startShowingAtRightEdge(cursor);
    // No blank room after the end while text before the first shown is hidden.
    if (FFirst > 0 && shown().lineAt(0).naturalTextWidth() < lineWidth(FTextRect()) &&
        FFirst + shown().text().size() >= length)
        FFirst = std::min(startShowingAtRightEdge(int(length)), cursor);
}

namespace {

struct TLine
{
    QRect Rect;
    int Ascent;
};

// Where QLineEdit puts its line of text inside the text's rectangle: two
// pixels in from the sides, centred from top to bottom.
TLine lineIn(const QRect &textRect, const QFontMetrics &metrics)
{
    const int height = metrics.height();
    const int top = textRect.y() + (textRect.height() - height + 1) / 2;
    return {QRect(textRect.x() + HorizontalMargin, top, lineWidth(textRect), height),
            metrics.ascent()};
}

} // namespace

void TLongText::Paint(QPainter &painter)
{
    const QRect textRect = FTextRect();
    const TLine line = lineIn(textRect, FEdit->fontMetrics());
    const QTextLayout &layout = shown();
    const QTextLine laid = layout.lineAt(0);
    const QPointF topLeft(line.Rect.x(), line.Rect.y() - (qRound(laid.ascent()) - line.Ascent));

    const QPalette &palette = FEdit->palette();
    const QPalette::ColorGroup group = !FEdit->isEnabled()       ? QPalette::Disabled
                                       : FEdit->isActiveWindow() ? QPalette::Active
                                                                 : QPalette::Inactive;
    painter.setClipRect(textRect);
    painter.setPen(palette.color(group, QPalette::Text));
    QList<QTextLayout::FormatRange> selections;
    if (FEdit->hasSelectedText()) {
        const int start = std::max(FEdit->selectionStart() - FFirst, 0);
        const int end = std::min(FEdit->selectionEnd() - FFirst, int(layout.text().size()));
        if (start < end) {
            QTextLayout::FormatRange selected;
            selected.start = start;
            selected.length = end - start;
            selected.format.setBackground(palette.brush(group, QPalette::Highlight));
            selected.format.setForeground(palette.brush(group, QPalette::HighlightedText));
            selections.append(selected);
        }
    }
    layout.draw(&painter, topLeft, selections, textRect);

    const bool blinksWhileSelected =
        FEdit->style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, nullptr, FEdit);
    const int cursor = FEdit->cursorPosition() - FFirst;
    if (FEdit->hasFocus() && !FEdit->isReadOnly() && FCursorOn &&
        (blinksWhileSelected || !FEdit->hasSelectedText()) && cursor >= 0 &&
        cursor <= layout.text().size())
        layout.drawCursor(&painter, topLeft, cursor,
                          FEdit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, FEdit));
    if (FEdit->hasFocus() && FBlink.interval() > 0 && !FBlink.isActive())
        FBlink.start();
}

QRect TLongText::CursorBox() const
{
    const TLine line = lineIn(FTextRect(), FEdit->fontMetrics());
    const qreal x = xOf(FEdit->cursorPosition());
    if (x < 0 || x > line.Rect.width())
        return {};
    const int cursorWidth = FEdit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, FEdit);
    return QRect(line.Rect.x() + qRound(x) - 5, line.Rect.y(), cursorWidth + 9,
                 line.Rect.height() + 1);
}

QVariant TLongText::InputMethodQuery(Qt::InputMethodQuery query) const
{
    constexpr int Around = 1024;
    const int cursor = FEdit->cursorPosition();
    const int length = int(FEdit->text().size());
    const int from = std::max(0, cursor - Around);
    const int to = std::min(length, cursor + Around);
    switch (query) {
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        return CursorBox();
    case Qt::ImSurroundingText:
        return FEdit->text().mid(from, to - from);
    case Qt::ImCursorPosition:
        return cursor - from;
    case Qt::ImAnchorPosition:
        return std::clamp(anchor(), from, to) - from;
    case Qt::ImTextBeforeCursor:
        return FEdit->text().mid(from, cursor - from);
    case Qt::ImTextAfterCursor:
        return FEdit->text().mid(cursor, to - cursor);
    default:
        return {};
    }
}

int TLongText::OffsetAt(const QPoint &point) const
{
    const TLine line = lineIn(FTextRect(), FEdit->fontMetrics());
    return FFirst + shown().lineAt(0).xToCursor(point.x() - line.Rect.x());
}

QRect TLongText::CharacterBox(int offset) const
{
    // Measured from the first character shown, as a line edit of Qt's gives
    // its boxes; those out of view lie before or after the field.
    const QFontMetrics metrics(FEdit->font());
    const QTextLayout &layout = shown();
    const int end = FFirst + int(layout.text().size());
    const int average = std::max(1, metrics.averageCharWidth());
    int x = 0;
    if (offset < FFirst)
        x = -(FFirst - offset) * average;
    else if (offset >= end)
        x = int(layout.lineAt(0).naturalTextWidth()) + (offset - end) * average;
    else
        x = int(layout.lineAt(0).cursorToX(offset - FFirst));
    const QString character = FEdit->text().mid(offset, 1);
    return QRect(x, FEdit->textMargins().top(), metrics.horizontalAdvance(character),
                 metrics.height());
}

int TLongText::anchor() const
{
    if (!FEdit->hasSelectedText())
        return FEdit->cursorPosition();
    const int start = FEdit->selectionStart();
    return FEdit->cursorPosition() == start ? FEdit->selectionEnd() : start;
}

void TLongText::moveTo(int position, bool mark)
{
    if (mark) {
        const int from = anchor();
        FEdit->setSelection(from, position - from);
    } else {
        FEdit->setCursorPosition(position);
    }
}

void TLongText::replaceSelection(const QString &text, TEditKind kind)
{
    const int start = FEdit->hasSelectedText() ? FEdit->selectionStart() : FEdit->cursorPosition();
    const int end = FEdit->hasSelectedText() ? FEdit->selectionEnd() : start;
    replace(start, end, text, kind);
}

void TLongText::replace(int start, int end, const QString &text, TEditKind kind)
{
    if (start == end && text.isEmpty())
        return;
    // A new edit: a big one before it can no longer be undone, and goes before
    // the field's text, which may share its memory, is edited.
    forgetBigEdit();
    TEditRecord edit{start,
                     FEdit->text().mid(start, end - start),
                     text,
                     kind,
                     FEdit->cursorPosition(),
                     anchor(),
                     text.size() > BigEdit || end - start > BigEdit};
    if (!edit.Big) {
        replaceRange(start, end, text);
        record(std::move(edit));
        return;
    }
    const bool whole = start == 0 && end == FEdit->text().size();
    setWhole(Spliced(FEdit->text(), start, end, text), start + int(text.size()));
    // A new text in place of the whole is kept once, by the field and the record.
    if (whole)
        edit.Inserted = FEdit->text();
    record(std::move(edit));
}

// The edit itself, through Qt's line edit, which keeps the text.
void TLongText::replaceRange(int start, int end, const QString &text)
{
    FEditing = true;
    SwitchOnBeforeGrowing(text.size() - (end - start));
    FEdit->setSelection(start, end - start);
    if (text.isEmpty())
        FEdit->del();
    else
        FEdit->insert(text);
    FEditing = false;
}

// A big edit: the field given its new text whole.
void TLongText::setWhole(const QString &text, int cursor)
{
    FEditing = true;
    SwitchOnBeforeGrowing(text.size() - FEdit->text().size());
    FEdit->setText(text);
    FEdit->setCursorPosition(cursor);
    FEditing = false;
}

// A big edit or its undo: the stretch from start to end replaced, and where it
// is the whole text, the record's own string shared rather than copied.
void TLongText::replaceWhole(int start, int end, const QString &text)
{
    if (start == 0 && end == FEdit->text().size())
        setWhole(text, int(text.size()));
    else
        setWhole(Spliced(FEdit->text(), start, end, text), start + int(text.size()));
}

void TLongText::record(TEditRecord edit)
{
    FHistory.erase(FHistory.begin() + qsizetype(FDone), FHistory.end());
    if (edit.Big) {
        FHistory.push_back(std::move(edit));
        FDone = FHistory.size();
        FForgetBigEdit.start();
        return;
    }
    // A run of typing, Backspace or Delete, with the cursor left where the last
    // step of it put it, undoes as one, also after a removed selection.
    if (!FHistory.empty()) {
        TEditRecord &last = FHistory.back();
        const int lastEnd = last.Pos + int(last.Inserted.size());
        const bool run = edit.Kind == TEditKind::Typing || edit.Kind == TEditKind::Backspace ||
                         edit.Kind == TEditKind::Delete;
        bool merged = false;
        if (run && (last.Kind == edit.Kind || last.Kind == TEditKind::RemoveSelection) &&
            edit.Cursor == lastEnd && edit.Anchor == lastEnd) {
            if (edit.Kind == TEditKind::Typing && edit.Removed.isEmpty() && edit.Pos == lastEnd) {
                last.Inserted += edit.Inserted;
                merged = true;
            } else if (edit.Kind == TEditKind::Backspace && last.Inserted.isEmpty() &&
                       edit.Pos + edit.Removed.size() == last.Pos) {
                last.Pos = edit.Pos;
                last.Removed.prepend(edit.Removed);
                merged = true;
            } else if (edit.Kind == TEditKind::Delete && last.Inserted.isEmpty() &&
                       edit.Pos == last.Pos) {
                last.Removed += edit.Removed;
                merged = true;
            }
        }
        if (merged) {
            last.Kind = edit.Kind;
            FDone = FHistory.size();
            return;
        }
    }
    FHistory.push_back(std::move(edit));
    FDone = FHistory.size();
}

void TLongText::forgetHistory()
{
    FHistory.clear();
    FHistory.shrink_to_fit();
    FDone = 0;
    FForgetBigEdit.stop();
}

// The big edit, always the last record, can no longer be undone (or redone):
// done, nothing before it can be reached again; undone, the redo goes.
void TLongText::forgetBigEdit()
{
    if (FHistory.empty() || !FHistory.back().Big)
        return;
    if (FDone == FHistory.size())
        forgetHistory();
    else
        FHistory.erase(FHistory.begin() + qsizetype(FDone), FHistory.end());
    FForgetBigEdit.stop();
    FGiveBack.start();
}

bool TLongText::canUndo() const
{
    return !FEdit->isReadOnly() && FDone > 0;
}

bool TLongText::canRedo() const
{
    return !FEdit->isReadOnly() && FDone < FHistory.size();
}

void TLongText::removeTo(int position, TEditKind kind)
{
    const int cursor = FEdit->cursorPosition();
    if (position == cursor)
        return;
    if (kind == TEditKind::Backspace || kind == TEditKind::Delete) {
        replace(std::min(cursor, position), std::max(cursor, position), {}, kind);
        return;
    }
    // As Qt's line edit: the stretch selected first, so that undo selects it again.
    FEdit->setSelection(cursor, position - cursor);
    replaceSelection({}, kind);
}

bool TLongText::Type(const QString &text)
{
    if (!Active() || FEdit->isReadOnly())
        return false;
    replaceSelection(text, TEditKind::Typing);
    return true;
}

void TLongText::copy(int mode) const
{
    if (!FEdit->hasSelectedText())
        return;
    const auto clipboardMode = QClipboard::Mode(mode);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboardMode == QClipboard::Selection && !clipboard->supportsSelection())
        return;
    clipboard->setText(FEdit->selectedText(), clipboardMode);
}

void TLongText::cut()
{
    if (FEdit->isReadOnly() || !FEdit->hasSelectedText())
        return;
    copy(QClipboard::Clipboard);
    replaceSelection({}, TEditKind::RemoveSelection);
}

void TLongText::undoOrRedo(bool undo)
{
    if (undo ? !canUndo() : !canRedo())
        return;
    // The step's cursor and selection come back with it, as in Qt's line edit.
    // A big edit keeps its time to be undone from its last undo or redo.
    const TEditRecord &edit = undo ? FHistory[--FDone] : FHistory[FDone++];
    const auto change = edit.Big ? &TLongText::replaceWhole : &TLongText::replaceRange;
    if (edit.Big)
        FForgetBigEdit.start();
    if (undo) {
        (this->*change)(edit.Pos, edit.Pos + int(edit.Inserted.size()), edit.Removed);
        if (edit.Anchor != edit.Cursor)
            FEdit->setSelection(edit.Anchor, edit.Cursor - edit.Anchor);
        else
            FEdit->setCursorPosition(edit.Cursor);
    } else {
        (this->*change)(edit.Pos, edit.Pos + int(edit.Removed.size()), edit.Inserted);
        FEdit->setCursorPosition(edit.Pos + int(edit.Inserted.size()));
    }
}

bool TLongText::KeyPress(QKeyEvent *event)
{
    if (event == QKeySequence::Paste) {
        if (FEdit->isReadOnly())
            return false;
        const QString clip = QGuiApplication::clipboard()->text();
        if (clip.size() <= BigEdit && FEdit->text().size() + clip.size() <= LongFrom)
            return false;
        replaceSelection(clip);
        return true;
    }
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        if (!OwnsUndo())
            return false;
        undoOrRedo(event == QKeySequence::Undo);
        event->accept();
        return true;
    }
    if (!Active())
        return false;

    // The text is read for each step and let go before any edit, so that the
    // field's own copy is never shared while it changes.
    const int cursor = FEdit->cursorPosition();
    const auto character = [&](bool forward) {
        return graphemeStep(FEdit->text(), cursor, forward);
    };
    const auto word = [&](bool forward) {
        return forward ? nextWord(FEdit->text(), cursor) : previousWord(FEdit->text(), cursor);
    };
    const int length = int(FEdit->text().size());
    const bool editable = !FEdit->isReadOnly();
    const bool selected = FEdit->hasSelectedText();
    if (event == QKeySequence::Copy)
        copy(QClipboard::Clipboard);
    else if (event == QKeySequence::Cut)
        cut();
    else if (const TMove *move = moveFor(event)) {
        moveTo(move->Word ? word(move->Forward) : character(move->Forward), move->Select);
    } else if (event == QKeySequence::Delete) {
        if (editable && selected)
            replaceSelection({}, TEditKind::RemoveSelection);
        else if (editable)
            removeTo(character(true), TEditKind::Delete);
    } else if (event == QKeySequence::DeleteEndOfWord) {
        if (editable)
            removeTo(word(true), TEditKind::RemoveSelection);
    } else if (event == QKeySequence::DeleteStartOfWord) {
        if (editable)
            removeTo(word(false), TEditKind::RemoveSelection);
    } else if (event == QKeySequence::DeleteEndOfLine ||
               event == QKeySequence::DeleteCompleteLine) {
        if (editable) {
            if (event == QKeySequence::DeleteCompleteLine)
                FEdit->setSelection(0, length);
            else
                moveTo(length, true);
            copy(QClipboard::Clipboard);
            replaceSelection({}, TEditKind::RemoveSelection);
        }
    } else if (event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)) {
        // One character back, a surrogate pair whole, as Qt's line edit removes it.
        if (editable && selected)
            replaceSelection({}, TEditKind::RemoveSelection);
        else if (editable && cursor > 0) {
            const auto pair = [&] {
                const QString text = FEdit->text();
                return cursor > 1 && text[cursor - 1].isLowSurrogate() &&
                       text[cursor - 2].isHighSurrogate();
            };
            removeTo(cursor - (pair() ? 2 : 1), TEditKind::Backspace);
        }
    } else if (isTyped(event)) {
        if (editable)
            replaceSelection(event->text(), TEditKind::Typing);
    } else {
        return false;
    }
    event->accept();
    return true;
}

void TLongText::MousePress(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        return;
    const int position = OffsetAt(event->position().toPoint());
    FPressAnchor = -1;
    if (event->button() == Qt::LeftButton) {
        if (QDateTime::currentMSecsSinceEpoch() - FLastDoubleClick <
            QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
            FEdit->selectAll();
            FLastDoubleClick = 0;
            return;
        }
        const bool mark = event->modifiers() & Qt::ShiftModifier;
        moveTo(position, mark);
        FPressAnchor = mark ? anchor() : position;
    } else if (event->button() == Qt::MiddleButton) {
        moveTo(position, false);
    }
}

void TLongText::MouseMove(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || FPressAnchor < 0)
        return;
    const int position = OffsetAt(event->position().toPoint());
    FEdit->setSelection(FPressAnchor, position - FPressAnchor);
}

void TLongText::MouseRelease(QMouseEvent *event)
{
    FPressAnchor = -1;
    if (event->button() == Qt::LeftButton)
        copy(QClipboard::Selection);
    else if (event->button() == Qt::MiddleButton && !FEdit->isReadOnly()) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection())
            replaceSelection(clipboard->text(QClipboard::Selection));
    }
}

void TLongText::MouseDoubleClick(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The word at the point, without the blanks after it, as Qt's line edit selects it.
    const QString text = FEdit->text();
    const int position = OffsetAt(event->position().toPoint());
    const int start = previousWord(text, std::min(position + 1, int(text.size())));
    int end = nextWord(text, start);
    while (end > position && end > start && text[end - 1].isSpace())
        --end;
    FEdit->setSelection(start, end - start);
    FLastDoubleClick = QDateTime::currentMSecsSinceEpoch();
    FPressAnchor = -1;
}

void TLongText::ContextMenu(QContextMenuEvent *event)
{
    // Qt's own menu, its undo, cut, copy, paste and delete done as above.
    QMenu *menu = FEdit->createStandardContextMenu();
    const bool editable = !FEdit->isReadOnly();
    const bool selected = FEdit->hasSelectedText();
    for (QAction *action : menu->actions()) {
        const QString name = action->objectName();
        std::function<void()> act;
        if (name == u"edit-undo") {
            act = [this] { undoOrRedo(true); };
            action->setEnabled(canUndo());
        } else if (name == u"edit-redo") {
            act = [this] { undoOrRedo(false); };
            action->setEnabled(canRedo());
        } else if (name == u"edit-cut") {
            act = [this] { cut(); };
            action->setEnabled(editable && selected);
        } else if (name == u"edit-copy") {
            act = [this] { copy(QClipboard::Clipboard); };
            action->setEnabled(selected);
        } else if (name == u"edit-paste")
            act = [this] { replaceSelection(QGuiApplication::clipboard()->text()); };
        else if (name == u"edit-delete")
            act = [this] { replaceSelection({}, TEditKind::RemoveSelection); };
        if (act) {
            action->disconnect(FEdit);
            connect(action, &QAction::triggered, this, act);
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
