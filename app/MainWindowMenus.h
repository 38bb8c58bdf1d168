// The window's side of the tables its three pop-up menus are built from: the
// search fields and quick filters of the catalogue (CatalogueBatches.h) and the
// export formats (ExportFormat.h). Each row names, by its table row's message
// code, the member that keeps the row's menu item, whether a separator stands
// before it, and for a quick filter the member that runs it. The rows are in
// the tables' order, which is the menus'.
#ifndef MORVANE_APP_MAINWINDOWMENUS_H
#define MORVANE_APP_MAINWINDOWMENUS_H

#include <cstddef>

#include "CatalogueBatches.h"
#include "ExportFormat.h"
#include "MainWindow.h"

struct MenuItemRow {
  uint32 code;
  BMenuItem* MainWindow::*item;
  bool separatorBefore = false;
  void (MainWindow::*handler)() = nullptr;
};

inline constexpr MenuItemRow kSearchFieldRows[] = {
    {'FExt', &MainWindow::FindExtensionItem}, {'FDes', &MainWindow::FindDescriptionItem},
    {'MIME', &MainWindow::FindMIMEItem},      {'FApp', &MainWindow::FindApplicationItem, true},
    {'FCmp', &MainWindow::FindDeveloperItem},
};

inline constexpr MenuItemRow kQuickFilterRows[] = {
    {'MAPP', &MainWindow::QuickApplicationItem, false, &MainWindow::ShowAppFiles},
    {'MFON', &MainWindow::QuickFontItem, false, &MainWindow::ShowFontFiles},
    {'MSND', &MainWindow::QuickAudioItem, false, &MainWindow::ShowAudioFiles},
    {'MIMG', &MainWindow::QuickImageItem, false, &MainWindow::ShowImageFiles},
    {'MMSG', &MainWindow::QuickMessageItem, false, &MainWindow::ShowMessageFiles},
    {'MTXT', &MainWindow::QuickTextItem, false, &MainWindow::ShowTextFiles},
    {'MVID', &MainWindow::QuickVideoItem, false, &MainWindow::ShowVideoFiles},
    {'MUNK', &MainWindow::QuickUnknownItem, false, &MainWindow::ShowUnknownFiles},
    {'Dupl', &MainWindow::QuickDuplicatesItem, true, &MainWindow::ShowDuplicates},
    {'STXT', &MainWindow::QuickTxtItem, true, &MainWindow::ShowTxtFiles},
    {'SBIN', &MainWindow::QuickBinItem, false, &MainWindow::ShowBinFiles},
};

inline constexpr MenuItemRow kExportFormatRows[] = {
    {'BCDS', &MainWindow::ExportXMLItem},  {'CSVF', &MainWindow::ExportCSVItem},
    {'TDVF', &MainWindow::ExportTABItem},  {'SQLF', &MainWindow::ExportSQLItem},
    {'HTML', &MainWindow::ExportHTMLItem},
};

// Whether rows and table hold the same codes in the same order.
template <size_t N, typename Table>
constexpr bool FollowsTable(const MenuItemRow (&rows)[N], const Table& table) {
  if (N != table.size())
    return false;
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].code != table[i].code)
      return false;
  }
  return true;
}
static_assert(FollowsTable(kSearchFieldRows, kSearchFields));
static_assert(FollowsTable(kQuickFilterRows, kQuickFilters));
static_assert(FollowsTable(kExportFormatRows, kExportFormats));

// The row of rows with that code, or null.
template <size_t N>
const MenuItemRow* FindMenuItemRow(const MenuItemRow (&rows)[N], uint32 code) {
  for (const MenuItemRow& row : rows) {
    if (row.code == code)
      return &row;
  }
  return nullptr;
}

#endif
