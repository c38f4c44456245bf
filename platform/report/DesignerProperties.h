#pragma once

#include "DesignerDocument.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QFormLayout;
class QVBoxLayout;

namespace report {

// The properties of what the designer has selected (the report, a band or an
// item), each edit one undoable step. A number typed or stepped in a row
// joins the step before it while the same row is edited.
class DesignerProperties : public QWidget
{
    Q_OBJECT

public:
    explicit DesignerProperties(DesignerDocument& document, QWidget* parent = nullptr);

    void setSelection(const DesignerSelection& selection);
    DesignerSelection selection() const { return selection_; }

    // The data set names a field or the report's rows may come from, and the
    // fields of one of them; both set by the designer.
    void setDataSetNames(const QStringList& names);
    void setFieldLister(std::function<QStringList(const QString&)> lister)
    {
        fieldLister_ = std::move(lister);
    }
    // Asks for an image file; empty when the user gave none.
    void setImageChooser(std::function<QString()> chooser) { imageChooser_ = std::move(chooser); }
    // An image file that cannot be read, for instance.
    void setErrorHandler(std::function<void(const QString&)> handler)
    {
        errorHandler_ = std::move(handler);
    }

    // The editor of a row by its caption, for tests and for focus.
    QWidget* editor(const QString& caption) const;

private:
    void rebuild();
    void refresh();
    void buildReport();
    void buildBand();
    void buildItem();

    void editReport(const std::function<void(Template&)>& mutate, const QString& text, int row);
    void editBand(const std::function<void(Band&)>& mutate, const QString& text, int row);
    void editItem(const std::function<void(Item&)>& mutate, const QString& text, int row);

    // Rows: each adds its editor and a way to show the current value again.
    void addText(const QString& caption, std::function<QString()> get,
                 std::function<void(const QString&)> set);
    void addNumber(const QString& caption, std::function<double()> get,
                   std::function<void(double)> set, double minimum, double maximum,
                   int decimals = 1);
    void addFlag(const QString& caption, std::function<bool()> get, std::function<void(bool)> set);
    void addChoice(const QString& caption, const QStringList& choices, std::function<int()> get,
                   std::function<void(int)> set);
    void addNames(const QString& caption, std::function<QStringList()> names,
                  std::function<QString()> get, std::function<void(const QString&)> set);
    void loadImage();
    // False, after saying why, for an expression the engine cannot read.
    bool validExpression(const QString& expression);
    void refreshAll();

    DesignerDocument& document_;
    DesignerSelection selection_;
    int builtKind_ = -2; // what the rows were built for
    QVBoxLayout* layout_;
    QWidget* page_ = nullptr;
    QFormLayout* form_ = nullptr;
    std::vector<std::function<void(bool force)>> refreshers_;
    QStringList dataSetNames_;
    std::function<QStringList(const QString&)> fieldLister_;
    std::function<QString()> imageChooser_;
    std::function<void(const QString&)> errorHandler_;
    int row_ = 0; // the row being built, for merge keys
};

} // namespace report
