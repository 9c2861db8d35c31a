/*
 * Shows Qt's own file and colour dialogs modally and copies settings in and the user's choice out
 * through the public fields. Run does the work for both opening and saving: it builds a dialog on
 * the stack, adds the caller's extra widgets to its grid, connects the handlers, executes it and
 * reads the result back. While it executes, FImpl holds guarded pointers to the live widgets, and
 * the other methods work through these; once the dialog has ended they find null and do nothing or
 * give an empty result. The colour dialog follows the same pattern on a smaller scale.
 */
#include "platform/ui/Dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/ui/Forms.h"
#include "platform/ui/UiPrivate.h"

namespace mv::platform {

// What the methods need of a running dialog. The dialog lives on Run's stack, so these pointers
// observe and never own; QPointer turns null by itself when the widget is destroyed.
struct TFileDialogImpl {
    QPointer<QFileDialog> Dialog;
    QPointer<QComboBox> History;
    // The filters in the exact text given to the dialog. Filter numbers are found by comparing
    // this text with the selected filter, so the list must stay as NameFilters made it.
    QStringList Filters;
};

namespace {

// Tells the history box's owner each time the box gets a new size.
class THistoryResizeWatch : public QObject {
public:
    // The parent owns the watch. Run passes the history box itself, so watch and box are destroyed
    // together.
    THistoryResizeWatch(QObject* Parent, std::function<void()> OnResize)
        : QObject(Parent), FOnResize(std::move(OnResize)) {}
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Resize && FOnResize) FOnResize();
        // The base class answers false, so the box still handles its own resize.
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FOnResize;
};

// "Text files (*.txt)|*.txt|All files|*.*" -> the toolkit's name filters.
QStringList NameFilters(const std::string& filter) {
    // Parts at even positions are descriptions, those at odd positions their patterns. The loop
    // needs a full pair, so a description without patterns at the end is dropped.
    QStringList parts = QString::fromUtf8(filter.c_str()).split(u'|');
    QStringList r;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        // A description that shows its patterns already ("Zip Archives (*.zip)") gets them
        // once, in the toolkit's form; other parentheses ("(RTF)") stay.
        QString name = parts[i].trimmed();
        // Only the last parenthesis is looked at, and only if the name ends with it and a star
        // stands inside. "Zip Archives (*.zip)" is cut to "Zip Archives" and gets " (*.zip)" again
        // below; "Rich Text (RTF)" with "*.rtf" becomes "Rich Text (RTF) (*.rtf)".
        const qsizetype open = name.lastIndexOf(u'(');
        if (name.endsWith(u')') && open >= 0 && name.indexOf(u'*', open) >= 0)
            name = name.left(open).trimmed();
        r << name + QStringLiteral(" (") + patterns.trimmed() + u')';
    }
    return r;
}

} // namespace

TOpenDialog::TOpenDialog(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TFileDialogImpl>()) {}

TOpenDialog::~TOpenDialog() {
    if (FImpl->Dialog) FImpl->Dialog->reject();
}

bool TOpenDialog::Execute() {
    return Run(false);
}

bool TOpenDialog::Run(bool Save) {
    // With modals cancelled the call answers as if the user had cancelled, and no field changes.
    if (Application && Application->ModalsCancelled()) return false;
    QFileDialog dlg;
    // The rest of Run relies on Qt's widget dialog: a native one would offer no grid layout to
    // extend and no name box to find.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setWindowTitle(QString::fromUtf8(Title.c_str()));
    QStringList filters = NameFilters(Filter);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1, the list from 0. A number out of range leaves the dialog's
        // own default selected.
        if (FilterIndex >= 1 && FilterIndex <= filters.size())
            dlg.selectNameFilter(filters[FilterIndex - 1]);
    }
    if (!DefaultExt.empty()) dlg.setDefaultSuffix(QString::fromUtf8(DefaultExt.c_str()));
    if (!InitialDir.empty()) dlg.setDirectory(QString::fromUtf8(InitialDir.c_str()));
    if (Save) {
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setFileMode(QFileDialog::AnyFile);
        // Qt asks before overwriting unless told not to, so the option is set when the flag is
        // absent.
        if (!(Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    } else if (Options & ofPickFolder) {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
    } else {
        dlg.setAcceptMode(QFileDialog::AcceptOpen);
        // Multiple selection wins over ofFileMustExist when both bits are set. With neither, a
        // name that does not exist yet can be chosen.
        dlg.setFileMode((Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                        : (Options & ofFileMustExist)  ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    }
    if (!FileName.empty()) dlg.selectFile(QString::fromUtf8(FileName.c_str()));
    FImpl->Filters = filters;

    // The program's extras: the side panel right of everything, the history row and the
    // read-only box below.
    auto* grid = qobject_cast<QGridLayout*>(dlg.layout());
    QWidget* side = SidePanel ? WidgetOf(SidePanel) : nullptr;
    QCheckBox* readOnly = nullptr;
    if (grid) {
        // The column count is taken before anything is added, so it is also the index of the first
        // free column. With 3 columns the history box spans columns 1 and 2, and the side panel
        // goes into column 3.
        const int columns = grid->columnCount();
        int row = grid->rowCount();
        if (HistoryRow) {
            auto* label = new QLabel(QStringLiteral("Folders:"), &dlg);
            auto* combo = new QComboBox(&dlg);
            combo->setObjectName(QStringLiteral("folderHistory"));
            combo->setMaxVisibleItems(16);
            // The box takes the row's width, whatever the length of the folders it lists:
            // the program fits their text to it.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(20);
            label->setBuddy(combo);
            grid->addWidget(label, row, 0);
            grid->addWidget(combo, row, 1, 1, std::max(1, columns - 1));
            FImpl->History = combo;
            // The box must be in FImpl before this call, since SetHistory fills whatever box it
            // finds there. Run passes the fields to themselves, which leaves them unchanged.
            SetHistory(HistoryItems, HistoryIndex);
            combo->installEventFilter(new THistoryResizeWatch(combo, [this] {
                if (OnHistoryResize) OnHistoryResize();
            }));
            // Qt emits activated only for a choice by the user, so filling the box from code does
            // not call OnHistoryClick.
            QObject::connect(combo, &QComboBox::activated, &dlg, [this](int index) {
                if (OnHistoryClick) OnHistoryClick(index);
            });
            ++row;
        }
        if (!Save && !(Options & ofHideReadOnly) && !(Options & ofPickFolder)) {
            readOnly = new QCheckBox(QStringLiteral("Open as\nread-only"), &dlg);
            readOnly->setObjectName(QStringLiteral("openReadOnly"));
            readOnly->setChecked(false);
            grid->addWidget(readOnly, row, 0, 1, columns);
        }
        if (side) {
            // The panel keeps the width its owner gave it: the grid would squeeze a widget
            // without a size hint of its own to nothing.
            const int sideWidth = side->width();
            side->setParent(&dlg);
            side->setMinimumWidth(sideWidth);
            // The row count is read again here, after the history row and the check box went in,
            // so the panel reaches down beside them too.
            grid->addWidget(side, 0, columns, grid->rowCount(), 1);
            side->show();
        }
    }
    QObject::connect(&dlg, &QFileDialog::currentChanged, &dlg, [this](const QString& path) {
        if (OnSelectionChange) OnSelectionChange(path.toStdString());
    });
    // A name typed into the name box that names a file of the folder shown points at it too.
    if (QLineEdit* box = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        QObject::connect(box, &QLineEdit::textChanged, &dlg, [this, &dlg](const QString& text) {
            // A star or question mark makes the text a pattern, not a name. A full path also works
            // below, because QFileInfo then disregards the folder.
            if (!OnSelectionChange || text.isEmpty() || text.contains(u'*') || text.contains(u'?'))
                return;
            const QFileInfo info(dlg.directory(), text);
            if (info.isFile()) OnSelectionChange(info.absoluteFilePath().toStdString());
        });
    QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, [this](const QString& dir) {
        if (OnFolderChange) OnFolderChange(dir.toStdString());
    });
    QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [this](const QString&) {
        if (OnTypeChange) OnTypeChange();
    });
    // The panel goes back to its owner whatever way the dialog ends.
    struct TGiveBack {
        // Reparenting made the panel a child of the dialog, which would delete it on destruction.
        // This object is declared after the dialog and so is destroyed first, on each return
        // below, and detaches the panel in time.
        QWidget* Side;
        ~TGiveBack() {
            if (!Side) return;
            Side->hide();
            Side->setMinimumWidth(0);
            Side->setParent(nullptr);
        }
    } giveBack{side};
    if (Width > 0 && Height > 0) {
        // The size asked for, within the free area of the screen the program works on.
        QWidget* active = QApplication::activeWindow();
        QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const QSize min = dlg.minimumSizeHint();
        // The lower bound is itself limited to the free area, because std::clamp needs low <=
        // high. With a minimum width of 1200 on a 1000 wide area both bounds are 1000.
        const int w = std::clamp(Width, std::min(min.width(), area.width()), area.width());
        const int h = std::clamp(Height, std::min(min.height(), area.height()), area.height());
        dlg.resize(w, h);
        // On a free area of 1600 x 900 a dialog of 800 x 600 is placed 400 from the left and 100
        // from the top.
        dlg.move(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 3);
    }
    FImpl->Dialog = &dlg;
    // The timer fires only once exec runs its event loop, so the application hears of a dialog
    // that can already be answered with CloseDialog. The dialog as context drops the call if the
    // dialog is gone by then.
    QTimer::singleShot(0, &dlg, [this] {
        if (Application) Application->NotifyModalBegin(this);
    });
    int r = dlg.exec();
    FImpl->Dialog = nullptr;
    // The size is kept after a cancel as well, so the next Execute opens at it.
    Width = dlg.width();
    Height = dlg.height();
    if (r != QDialog::Accepted) return false;
    // The check box is a child of the dialog, which still exists here. ofReadOnly changes only
    // when the box was offered and the dialog accepted.
    if (readOnly) {
        if (readOnly->isChecked())
            Options |= ofReadOnly;
        else
            Options &= ~ofReadOnly;
    }
    // Cleared only after acceptance: a cancelled dialog leaves the earlier choice in Files and
    // FileName.
    Files.clear();
    for (const QString& f : dlg.selectedFiles())
        Files.push_back(f.toStdString());
    if (Files.empty()) return false;
    FileName = Files.front();
    int idx = int(filters.indexOf(dlg.selectedNameFilter()));
    // A filter not found in the list gives -1, and FilterIndex keeps its value.
    if (idx >= 0) FilterIndex = idx + 1;
    return true;
}

// Only ends the modal loop; the results are read by Run after exec returns. Cancelling ignores
// File.
void TOpenDialog::CloseDialog(bool Accept, const std::string& File) {
    QFileDialog* d = FImpl->Dialog;
    if (!d) return;
    if (!Accept) {
        d->reject();
        return;
    }
    if (!File.empty()) {
        const QString Name = QString::fromUtf8(File.c_str());
        d->selectFile(Name);
        // A shown dialog whose name box has the focus keeps the box's text on selectFile, and
        // the dialog takes what the box says: the file goes into the box as typed.
        if (auto* Edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            Edit->setText(Name);
    }
    // QFileDialog's own accept is protected, so the call goes through the public QDialog one and
    // still reaches the override. If the choice is refused there, the dialog stays open.
    static_cast<QDialog*>(d)->accept(); // the file dialog checks the choice itself
}

bool TOpenDialog::Running() const {
    return FImpl->Dialog != nullptr;
}

std::string TOpenDialog::CurrentFolder() const {
    return FImpl->Dialog ? FImpl->Dialog->directory().absolutePath().toStdString() : std::string();
}

void TOpenDialog::ChangeFolder(const std::string& Folder) {
    if (FImpl->Dialog) FImpl->Dialog->setDirectory(QString::fromUtf8(Folder.c_str()));
}

namespace {
QLineEdit* FileNameEdit(QFileDialog* d) {
    return d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
}
} // namespace

std::string TOpenDialog::FileNameText() const {
    QLineEdit* e = FileNameEdit(FImpl->Dialog);
    return e ? e->text().toStdString() : std::string();
}

void TOpenDialog::SetFileNameText(const std::string& Text) {
    if (QLineEdit* e = FileNameEdit(FImpl->Dialog)) e->setText(QString::fromUtf8(Text.c_str()));
}

int TOpenDialog::CurrentFilterIndex() const {
    if (!FImpl->Dialog) return 0;
    // A filter not found gives -1, which becomes 0; the first filter gives 1.
    return int(FImpl->Filters.indexOf(FImpl->Dialog->selectedNameFilter())) + 1;
}

void TOpenDialog::SelectFilter(int Index) {
    QFileDialog* d = FImpl->Dialog;
    if (!d || Index < 1 || Index > FImpl->Filters.size()) return;
    d->selectNameFilter(FImpl->Filters[Index - 1]);
    // Qt does not emit filterSelected for a filter set from code, so the handler is called by
    // hand.
    if (OnTypeChange) OnTypeChange();
}

void TOpenDialog::SetDefaultExt(const std::string& Ext) {
    DefaultExt = Ext;
    if (FImpl->Dialog) FImpl->Dialog->setDefaultSuffix(QString::fromUtf8(Ext.c_str()));
}

// The fields are stored even when no box exists, so a list set before Execute appears when Run
// builds the row.
void TOpenDialog::SetHistory(const std::vector<std::string>& Items, int Selected) {
    HistoryItems = Items;
    HistoryIndex = Selected;
    QComboBox* c = FImpl->History;
    if (!c) return;
    const QSignalBlocker quiet(c);
    c->clear();
    for (const std::string& Item : Items)
        c->addItem(QString::fromUtf8(Item.c_str()));
    // Qt selects the first item added to an empty box, so the index is set last; -1 then leaves
    // nothing selected.
    c->setCurrentIndex(Selected);
}

int TOpenDialog::HistoryWidth() const {
    QComboBox* c = FImpl->History;
    // The box is laid out by the dialog, so its width counts only while one is running.
    return c && FImpl->Dialog ? c->width() : 0;
}

int TOpenDialog::HistoryTextWidth(std::string_view Text) const {
    QComboBox* c = FImpl->History;
    if (!c) return 0;
    return c->fontMetrics().horizontalAdvance(
        QString::fromUtf8(Text.data(), qsizetype(Text.size())));
}

TSaveDialog::TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}

bool TSaveDialog::Execute() {
    return Run(true);
}

struct TColorDialogImpl {
    QPointer<QColorDialog> Dialog;
};

TColorDialog::TColorDialog(TComponent* AOwner)
    : TComponent(AOwner), FImpl(std::make_unique<TColorDialogImpl>()) {}

TColorDialog::~TColorDialog() {
    if (FImpl->Dialog) FImpl->Dialog->reject();
}

bool TColorDialog::Execute() {
    if (Application && Application->ModalsCancelled()) return false;
    // Colours are kept as 0x00BBGGRR.
    QColorDialog dlg(QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF));
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    if (!Title.empty()) dlg.setWindowTitle(QString::fromUtf8(Title.c_str()));
    FImpl->Dialog = &dlg;
    QTimer::singleShot(0, &dlg, [this] {
        if (Application) Application->NotifyModalBegin(this);
    });
    const int r = dlg.exec();
    FImpl->Dialog = nullptr;
    if (r != QDialog::Accepted) return false;
    const QColor c = dlg.selectedColor();
    // Packs the channels in the same order: 255, 128, 0 gives 0x000080FF again. Alpha is dropped.
    Color = int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
    return true;
}

void TColorDialog::CloseDialog(bool Accept, int32_t Value) {
    QColorDialog* d = FImpl->Dialog;
    if (!d) return;
    if (!Accept) {
        d->reject();
        return;
    }
    // A negative value keeps the colour shown. The colour must be set before accept, which takes
    // the current colour as the selected one.
    if (Value >= 0)
        d->setCurrentColor(QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF));
    d->accept();
}

} // namespace mv::platform
