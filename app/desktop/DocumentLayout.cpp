/*
 * Builds one of two layouts into a container and hands out its elements in one struct, so that the
 * rest of the window need not know which was chosen. A flag picks the generated class; one
 * template then runs the same steps for either.
 */
#include "DocumentLayout.h"

#include <QWidget>

#include "ReadOnlyField.h"
#include "ui_TavloDocument.h"
#include "ui_TavloDocumentMidi.h"

namespace tavlo::desktop {
namespace {

// Both layouts name their elements alike; this takes them from either.
template <typename Layout>
DocumentWidgets setUp(QWidget& container) {
  // This object may go when the function ends: it holds only pointers, while the elements belong
  // to `container` and live as long as it does.
  Layout layout;
  layout.setupUi(&container);
  DocumentWidgets widgets;
  // An element that either layout lacks stops the build here. A new member of DocumentWidgets
  // needs its own line, or it stays null.
  widgets.file1TextField = layout.file1TextField;
  widgets.file2TextField = layout.file2TextField;
  widgets.totalNumberOfReadsTextField = layout.totalNumberOfReadsTextField;
  widgets.readsMappedTextField = layout.readsMappedTextField;
  widgets.readsFailedToBeMappedTextField = layout.readsFailedToBeMappedTextField;
  widgets.patientsNoTableView = layout.patientsNoTableView;
  widgets.germlineDNAResultTableView = layout.germlineDNAResultTableView;
  widgets.somaticDNAResultTableView = layout.somaticDNAResultTableView;
  widgets.germlineRNAResultTableView = layout.germlineRNAResultTableView;
  widgets.somaticRNAResultTableView = layout.somaticRNAResultTableView;
  widgets.germlineDNAResultTextField = layout.germlineDNAResultTextField;
  widgets.somaticDNAResultTextField = layout.somaticDNAResultTextField;
  widgets.germlineRNAResultTextField = layout.germlineRNAResultTextField;
  widgets.somaticRNAResultTextField = layout.somaticRNAResultTextField;
  widgets.analyzeButton = layout.analyzeButton;
  widgets.analyzeAllButton = layout.analyzeAllButton;
  widgets.busyIndicator = layout.busyIndicator;
  return widgets;
}

}  // namespace

DocumentWidgets setUpDocumentLayout(QWidget& container, bool midi) {
  if (midi) return setUp<Ui::TavloDocumentMidi>(container);
  return setUp<Ui::TavloDocument>(container);
}

}  // namespace tavlo::desktop
