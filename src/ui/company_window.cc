/*
 * Builds the company-selection dialog over CompanyWindowModel and turns grid, button, key and
 * popup-menu events into model commands. Run() opens the model, fills the grid from it and runs
 * the dialog modally, and done() closes the model on every way out. Grid rows are 0-based while
 * the model's rows are 1-based, so every crossing between them adds or subtracts one. The filling_
 * flag marks changes the code makes itself, so the grid's signals do not echo them back into the
 * model. Commands that change entries refill the current row or every row afterwards.
 */
#include "ui/company_window.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "ui/company_dialogs.h"
#include "ui/text.h"
#include "ui/window_setup.h"

namespace qx::ui {
namespace {

constexpr int kRowHeight = 26;
// The third column holds each entry's report-template directory; it is hidden but FillRow still
// fills it.
constexpr int kTemplateColumn = 2;

// Buttons are placed by absolute geometry with no layout, so they rely on the window's fixed size.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, QRect place) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  return button;
}

// A menu item with its key shown after a tab; the window's key handling does the work, so the
// item registers no shortcut of its own.
QAction* Item(QMenu* menu, const char* name, const QString& caption, const QString& key,
              std::function<void()> run) {
  // QMenu shows text after a tab in its shortcut column, e.g. "แทรก\tIns"; an empty key leaves the
  // caption alone.
  QAction* action = menu->addAction(key.isEmpty() ? caption : caption + u'\t' + key);
  action->setObjectName(QString::fromLatin1(name));
  // The menu is the connection's context, so `run` is dropped together with the menu.
  QObject::connect(action, &QAction::triggered, menu, std::move(run));
  return action;
}

}  // namespace

// Only builds the widgets; nothing is read from the model until Open(). CustomizeWindowHint with
// only the title and close hints leaves no minimise or maximise button.
CompanyWindow::CompanyWindow(company::CompanyWindowModel& model)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint),
      model_(model) {
  setObjectName("Form_OpenCompany");
  setWindowTitle(QStringLiteral("Select Directory"));
  setFont(DesignFont());
  setFixedSize(714, 367);

  auto* group = new QGroupBox(QStringLiteral("เลือกแฟ้มข้อมูลกิจการ"), this);
  group->setObjectName("cxGroupBox1");
  group->setGeometry(8, 4, 698, 318);
  grid_ = new QTableWidget(0, 3, group);
  grid_->setObjectName("Grid1");
  grid_->setGeometry(10, 22, 678, 262);
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral("ชื่อกิจการ"), QStringLiteral("แฟ้มข้อมูล"), QString()});
  grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grid_->horizontalHeader()->setSectionResizeMode(kTemplateColumn, QHeaderView::Fixed);
  grid_->setColumnHidden(kTemplateColumn, true);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the grid instead of stepping from cell to cell.
  grid_->setTabKeyNavigation(false);
  grid_->setWordWrap(false);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  // The filter lets HandleKey see the grid's key presses before the table's own handling of Enter,
  // Delete, typed characters and the rest.
  grid_->installEventFilter(this);
  auto_select_ = new QCheckBox(QStringLiteral("เลือกกิจการนี้โดยอัตโนมัติทุกครั้ง"), group);
  auto_select_->setObjectName("cxCheckBox1");
  auto_select_->setGeometry(10, 290, 400, 22);

  select_ = Button(this, "Btn_Select", QStringLiteral("เลือก"), QRect(452, 330, 80, 28));
  select_->setDefault(true);
  edit_ = Button(this, "Btn_Edit", QStringLiteral("แก้ไข"), QRect(538, 330, 80, 28));
  exit_ = Button(this, "Btn_Exit", QStringLiteral("ออก"), QRect(624, 330, 80, 28));

  connect(select_, &QPushButton::clicked, this, [this] { ChooseCurrent(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditCurrent(); });
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  connect(auto_select_, &QCheckBox::clicked, this,
          [this](bool checked) { model_.SetAutoSelect(checked); });
  // Ignored while filling_ is set and when there is no current cell (row -1); otherwise grid row 0
  // becomes model row 1.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (filling_ || row < 0) return;
    model_.SetCurrentRow(row + 1);
    UpdateSelectEnabled();
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0) ChooseCurrent();
  });
  connect(grid_, &QTableWidget::customContextMenuRequested, this,
          [this](const QPoint& position) { ShowContextMenu(position); });
  // Only a user's resize of the name column is stored; the setColumnWidth in Open() runs under
  // filling_, so the stored width is not written back.
  connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            if (column == 0 && !filling_) model_.SetNameColumnWidth(width);
          });
}

bool CompanyWindow::Open() {
  const company::CompanyWindowModel::OpenResult opened = model_.Open();
  // Set before the cancel check, so CloseModel() still closes a model that was opened but
  // cancelled.
  model_open_ = true;
  if (opened == company::CompanyWindowModel::OpenResult::kCancelled) return false;
  edit_first_row_ = opened == company::CompanyWindowModel::OpenResult::kEditFirstRow;
  setWindowTitle(FromUtf8(model_.Caption()));
  SetGridBands(grid_);
  // setRowCount can move the current cell and setColumnWidth emits sectionResized; both would
  // otherwise reach the model.
  filling_ = true;
  // One grid row per model slot, rows 1 to capacity().
  grid_->setRowCount(model_.capacity());
  grid_->setColumnWidth(0, model_.name_column_width());
  filling_ = false;
  FillRows();
  auto_select_->setChecked(model_.auto_select());
  ShowCurrentRow();
  // Zero means no row is asked for; otherwise the 1-based row goes to the top, e.g. 5 scrolls grid
  // row 4 up.
  if (model_.remembered_row_to_top() != 0) {
    grid_->scrollTo(grid_->model()->index(model_.remembered_row_to_top() - 1, 0),
                    QAbstractItemView::PositionAtTop);
  }
  grid_->setFocus();
  return true;
}

void CompanyWindow::CloseModel() {
  // The flag makes a second call do nothing, since the failure path of Run() and done() can both
  // reach here.
  if (!model_open_) return;
  model_open_ = false;
  model_.Close();
}

bool CompanyWindow::Run() {
  if (!Open()) {
    CloseModel();
    return false;
  }
  // A zero-delay timer runs once exec() has started its event loop, so the editor opens over the
  // shown window rather than before it.
  if (edit_first_row_) QTimer::singleShot(0, this, [this] { EditCurrent(); });
  PrepareWindow(this);
  return exec() == QDialog::Accepted;
}

// Every way out of the window (the buttons, Esc, the close box, a choice) comes here.
void CompanyWindow::done(int result) {
  // The model is closed before the base class ends exec(), so Run()'s caller sees it closed.
  CloseModel();
  QDialog::done(result);
}

void CompanyWindow::FillRows() {
  filling_ = true;
  for (int row = 1; row <= model_.capacity(); ++row) FillRow(row);
  filling_ = false;
}

// `row` is 1-based. Missing items are created on first use; text and font are set only when they
// differ. Only the remembered row is bold, and its font is the grid's font with the weight
// changed.
void CompanyWindow::FillRow(int row) {
  const QString texts[3] = {FromUtf8(model_.Name(row)), FromUtf8(model_.Directory(row)),
                            FromUtf8(model_.TemplateDirectory(row))};
  const bool bold = row == model_.remembered_row();
  for (int column = 0; column < 3; ++column) {
    QTableWidgetItem* item = grid_->item(row - 1, column);
    if (item == nullptr) {
      item = new QTableWidgetItem;
      grid_->setItem(row - 1, column, item);
    }
    if (item->text() != texts[column]) item->setText(texts[column]);
    if (item->font().bold() != bold) {
      QFont font = grid_->font();
      font.setBold(bold);
      item->setFont(font);
    }
  }
}

void CompanyWindow::ShowCurrentRow() {
  filling_ = true;
  // filling_ stops the currentCellChanged handler from writing the same row back into the model.
  grid_->setCurrentCell(model_.current_row() - 1, 0);
  filling_ = false;
  UpdateSelectEnabled();
}

void CompanyWindow::UpdateSelectEnabled() { select_->setEnabled(model_.ChooseEnabled()); }

int CompanyWindow::RunDialog(QDialog* dialog) {
  // Passing the dialog's own flags keeps it a separate dialog window; setParent with only a parent
  // would drop the window type and embed it in this window.
  dialog->setParent(this, dialog->windowFlags());
  PrepareWindow(dialog);
  return dialog->exec();
}

void CompanyWindow::ChooseCurrent() {
  // The model decides: kChosen ends the window with Accepted, which Run() reports as a choice;
  // kOpenEditor goes to the editor; kNotChosen leaves the window as it is.
  switch (model_.Choose()) {
    case company::CompanyWindowModel::ChooseResult::kChosen:
      accept();
      return;
    case company::CompanyWindowModel::ChooseResult::kOpenEditor:
      EditCurrent();
      return;
    case company::CompanyWindowModel::ChooseResult::kNotChosen:
      return;
  }
}

void CompanyWindow::EditCurrent() {
  // Every BeginEdit is followed by exactly one ApplyEdit or CancelEdit, whatever the dialog
  // returns.
  company::EntryEditor editor = model_.BeginEdit();
  EntryEditorDialog dialog(editor);
  if (RunDialog(&dialog) == QDialog::Accepted) {
    model_.ApplyEdit(editor);
  } else {
    model_.CancelEdit();
  }
  // Only the current row is refilled, and the Select button is re-evaluated since the edit may
  // change whether the row can be chosen.
  FillRow(model_.current_row());
  UpdateSelectEnabled();
  grid_->setFocus();
}

void CompanyWindow::Insert() {
  // Inserting or removing shifts the rows below, so every row is refilled.
  if (model_.Insert()) FillRows();
}

void CompanyWindow::Remove() {
  if (model_.Remove()) FillRows();
}

void CompanyWindow::MoveUp() {
  if (model_.MoveUp()) FillRows();
  // Runs even when the move is refused, to put the selection back on the model's current row.
  ShowCurrentRow();
}

void CompanyWindow::MoveDown() {
  if (model_.MoveDown()) FillRows();
  ShowCurrentRow();
}

void CompanyWindow::Search(const QString& typed) {
  SearchBox box(typed);
  // The box's result is read whatever way it closed; after Esc it is the empty text and the
  // model's Search decides what that means.
  RunDialog(&box);
  if (!model_.Search(ToUtf8(box.Result()))) return;
  ShowCurrentRow();
  // The model gives the 1-based row to bring to the top after a match.
  grid_->scrollTo(grid_->model()->index(model_.top_row_request() - 1, 0),
                  QAbstractItemView::PositionAtTop);
}

void CompanyWindow::ReportTemplate() {
  // F9 reaches here even when the menu item is disabled, so the model's check is repeated.
  if (!model_.ReportTemplateEnabled()) return;
  company::ReportTemplateDialog dialog = model_.BeginReportTemplate();
  ReportTemplateView view(dialog);
  if (RunDialog(&view) == QDialog::Accepted) {
    model_.ApplyReportTemplate(dialog);
    FillRow(model_.current_row());
  }
  grid_->setFocus();
}

void CompanyWindow::OpenListFile() { model_.OpenListFile(); }

// Built anew on every right-click so the enabled and checked states and the remove caption match
// the current row at that moment.
std::unique_ptr<QMenu> CompanyWindow::BuildPopupMenu() {
  auto menu = std::make_unique<QMenu>(this);
  menu->setObjectName("PopupMenu1");
  QAction* choose = Item(menu.get(), "N9", QStringLiteral("เลือก"), QStringLiteral("Enter"),
                         [this] { ChooseCurrent(); });
  choose->setEnabled(model_.ChooseEnabled());
  menu->setDefaultAction(choose);
  menu->addSeparator();
  Item(menu.get(), "USERDRVINI1", QStringLiteral("แก้ไข USERDRV.INI"),
       QStringLiteral("Ctrl+Shift+F5"), [this] { OpenListFile(); })
      ->setVisible(false);
  Item(menu.get(), "N5", QStringLiteral("แก้ไข..."), QStringLiteral("F5"), [this] { EditCurrent(); });
  menu->addSeparator();
  Item(menu.get(), "N3", QStringLiteral("แทรก"), QStringLiteral("Ins"), [this] { Insert(); });
  Item(menu.get(), "N2", FromUtf8(model_.RemoveCaption()), QStringLiteral("Del"),
       [this] { Remove(); });
  menu->addSeparator();
  Item(menu.get(), "N1", QStringLiteral("เลื่อนขึ้น"), QStringLiteral("Ctrl+Up"), [this] { MoveUp(); });
  Item(menu.get(), "N7", QStringLiteral("เลื่อนลง"), QStringLiteral("Ctrl+Down"),
       [this] { MoveDown(); });
  menu->addSeparator();
  Item(menu.get(), "N11", QStringLiteral("ค้นหา..."), QStringLiteral("F8"), [this] { Search({}); });
  menu->addSeparator();
  QAction* report = Item(menu.get(), "ReportTemplate1", QStringLiteral("Custom Report Template..."),
                         QStringLiteral("F9"), [this] { ReportTemplate(); });
  report->setEnabled(model_.ReportTemplateEnabled());
  // Only a row with its own templates shows the mark; the others show no box at all.
  report->setCheckable(model_.ReportTemplateChecked());
  report->setChecked(model_.ReportTemplateChecked());
  Item(menu.get(), "F101", QStringLiteral("F10"), QStringLiteral("F10"), [this] { ChooseCurrent(); })
      ->setVisible(false);
  Item(menu.get(), "ESC1", QStringLiteral("ESC"), QStringLiteral("Esc"), [this] { reject(); })
      ->setVisible(false);
  return menu;
}

void CompanyWindow::ShowContextMenu(const QPoint& position) {
  // A right-click on a row makes it current first so the menu reflects that row; a click below the
  // last row (rowAt gives -1) keeps the current one.
  const int row = grid_->rowAt(position.y());
  if (row >= 0) {
    model_.SetCurrentRow(row + 1);
    ShowCurrentRow();
  }
  std::unique_ptr<QMenu> menu = BuildPopupMenu();
  // exec() blocks until the menu closes; the menu and its connections are then destroyed with the
  // unique_ptr.
  menu->exec(grid_->viewport()->mapToGlobal(position));
}

bool CompanyWindow::HandleKey(QKeyEvent* event) {
  // The keypad flag is dropped so the keypad's Enter and arrow keys match the plain and Ctrl cases
  // below.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const int key = event->key();
  if (modifiers == Qt::NoModifier) {
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter is consumed even when choosing is disabled, so the grid never acts on it; F10
        // below leaves that decision to the model's Choose().
        if (model_.ChooseEnabled()) ChooseCurrent();
        return true;
      case Qt::Key_F10:
        ChooseCurrent();
        return true;
      case Qt::Key_Escape:
        reject();
        return true;
      case Qt::Key_F5:
        EditCurrent();
        return true;
      case Qt::Key_Insert:
        Insert();
        return true;
      case Qt::Key_Delete:
        Remove();
        return true;
      case Qt::Key_F8:
        Search({});
        return true;
      case Qt::Key_F9:
        ReportTemplate();
        return true;
      default:
        break;
    }
  }
  if (modifiers == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
    key == Qt::Key_Up ? MoveUp() : MoveDown();
    return true;
  }
  if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_F5) {
    OpenListFile();
    return true;
  }
  // Shift is allowed so capitals and shifted characters also start a search; toUcs4 counts a
  // character outside the BMP as one, and the typed character is handed to the search box.
  if ((modifiers & ~Qt::ShiftModifier) == Qt::NoModifier) {
    const QList<uint> typed = event->text().toUcs4();
    if (typed.size() == 1 && company::CompanyWindowModel::OpensSearch(typed.front())) {
      Search(event->text());
      return true;
    }
  }
  return false;
}

bool CompanyWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only the grid's key presses are filtered; anything HandleKey declines falls through to normal
  // handling.
  if (watched == grid_ && event->type() == QEvent::KeyPress &&
      HandleKey(static_cast<QKeyEvent*>(event))) {
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void CompanyWindow::keyPressEvent(QKeyEvent* event) {
  // Catches keys while the focus is on a button or the check box rather than the grid.
  if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

bool ChooseCompany(std::string* company_directory) {
  company::CompanyWindowModel model;
  CompanyWindow window(model);
  // A choice of an entry with no directory still counts as no choice; `company_directory` must not
  // be null and is cleared when nothing was chosen.
  const bool chosen = window.Run() && !model.company_directory().empty();
  *company_directory = chosen ? model.company_directory() : std::string();
  return chosen;
}

}  // namespace qx::ui
