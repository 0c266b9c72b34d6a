#pragma once

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QWidget;

namespace tavlo::desktop {

// The elements of a document window's layout, whichever layout it was built from.
struct DocumentWidgets {
  QLineEdit* file1TextField = nullptr;
  QLineEdit* file2TextField = nullptr;
  QLineEdit* totalNumberOfReadsTextField = nullptr;
  QLineEdit* readsMappedTextField = nullptr;
  QLineEdit* readsFailedToBeMappedTextField = nullptr;
  QTableView* patientsNoTableView = nullptr;
  QTableView* germlineDNAResultTableView = nullptr;
  QTableView* somaticDNAResultTableView = nullptr;
  QTableView* germlineRNAResultTableView = nullptr;
  QTableView* somaticRNAResultTableView = nullptr;
  QLabel* germlineDNAResultTextField = nullptr;
  QLabel* somaticDNAResultTextField = nullptr;
  QLabel* germlineRNAResultTextField = nullptr;
  QLabel* somaticRNAResultTextField = nullptr;
  QPushButton* analyzeButton = nullptr;
  QPushButton* analyzeAllButton = nullptr;
  QProgressBar* busyIndicator = nullptr;
};

// Builds the layout "TavloDocumentMidi" (when `midi`) or "TavloDocument" into `container`.
DocumentWidgets setUpDocumentLayout(QWidget& container, bool midi);

}  // namespace tavlo::desktop
