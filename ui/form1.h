#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/keyword_store.h"
#include "core/memory_budget.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QShowEvent;
class QToolBar;

namespace tallyweave::platform {
class SplitContainer;
class StatusStrip;
class TextBox;
}  // namespace tallyweave::platform

namespace tallyweave {

// The main window: the "Keyword List" box and the "Output" box side by side in
// a split work area, under a menu bar and a tool bar and above a status bar.
//
// Every control carries the name of its field as its object name. Every click,
// shortcut and the Load event reach a handler of this class through the
// handler guard, so nothing a handler throws reaches Qt's event loop. The
// handlers are virtual so that tests can observe which one a click reaches.
class Form1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit Form1(QWidget* parent = nullptr);

  Q_DISABLE_COPY_MOVE(Form1)

 protected:
  virtual void Form1_Load();
  virtual void exitToolStripMenuItem_Click();
  virtual void startToolStripMenuItem_Click();
  virtual void createTopKeywordListToolStripMenuItem_Click();
  virtual void aboutToolStripMenuItem_Click();
  virtual void toolStrip1_ItemClicked();
  virtual void toolStripButton1_Click();
  virtual void toolStripButton2_Click();

  void showEvent(QShowEvent* event) override;

  // The run's passes of pending events: one before a matrix build and one
  // after every finished row. Virtual so that tests can see the window as
  // each pass finds it and give commands that the pass then handles.
  virtual void processPendingEvents();

  // The folder that the images are loaded from, ending in a separator: the
  // folder "data" beside the executable. Virtual so that tests can load from
  // a folder of their own.
  virtual QString dataFolderPath() const;

  // What the runs leave behind; protected so that tests can check it.
  std::int32_t runMode = 0;
  std::optional<std::vector<std::int32_t>> rankedCounts;
  // The one keyword store of the program, shared with the size dialog.
  KeywordStore keywordStore_;

 private:
  void InitializeComponent();
  void calcularMatriz();
  // Replaces the "Output" box's text with `text` once it is sure to fit;
  // refused, with the message of `stage`, the box keeps its old text.
  void writeOutput(std::u16string_view text, const MemoryBudget& budget, MemoryStage stage,
                   std::int32_t n = 0);

  // The memory that the program holds free for reuse: what the allocator
  // keeps from earlier runs and the buffers of the last parse that the store
  // would fill again.
  std::uint64_t reusableMemoryBytes() const;

  void connectClick(QAction* item, void (Form1::*handler)());

  QMenuBar* menuStrip1 = nullptr;
  QMenu* fileToolStripMenuItem = nullptr;
  QAction* exitToolStripMenuItem = nullptr;
  QMenu* toolsToolStripMenuItem = nullptr;
  QAction* startToolStripMenuItem = nullptr;
  QAction* createTopKeywordListToolStripMenuItem = nullptr;
  QMenu* helpToolStripMenuItem = nullptr;
  QAction* aboutToolStripMenuItem = nullptr;
  QAction* toolStripMenuItem1 = nullptr;
  QToolBar* toolStrip1 = nullptr;
  QAction* toolStripButton1 = nullptr;
  QAction* toolStripButton2 = nullptr;
  QAction* toolStripSeparator1 = nullptr;
  platform::StatusStrip* statusStrip1 = nullptr;
  QLabel* toolStripStatusLabel1 = nullptr;
  QLabel* toolStripStatusLabel2 = nullptr;
  QLabel* toolStripStatusLabel3 = nullptr;
  QLabel* toolStripStatusLabel4 = nullptr;
  QLabel* toolStripStatusLabel5 = nullptr;
  QLabel* toolStripStatusLabel6 = nullptr;
  QLabel* toolStripStatusLabel7 = nullptr;
  QLabel* toolStripStatusLabel8 = nullptr;
  QLabel* toolStripStatusLabel9 = nullptr;
  QLabel* toolStripStatusLabel10 = nullptr;
  QLabel* toolStripStatusLabel12 = nullptr;
  platform::SplitContainer* splitContainer1 = nullptr;
  QGroupBox* groupBox1 = nullptr;
  platform::TextBox* textBox1 = nullptr;
  QGroupBox* groupBox2 = nullptr;
  platform::TextBox* textBox2 = nullptr;
  bool loaded_ = false;
  // The number of keyword runs started, nested ones included.
  std::uint64_t runsStarted_ = 0;
};

}  // namespace tallyweave
