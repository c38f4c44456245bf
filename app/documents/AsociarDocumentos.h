#pragma once

#include <QDialog>
#include <QString>

class QMenu;
class QAction;
class QPushButton;
class TkvDBGrid;

// The modal dialog that associates other documents of the company and calling
// program with the browser's current document (tDocumentos): the candidates
// are qListaDocumentos, a double click associates the chosen one and leaves
// the dialog open, "&Aceptar" associates it and closes. Each association is
// the directed pair (current, candidate), written once, with the current
// document's history row "DA".
class TFormAsociarDocumentos : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAsociarDocumentos(QWidget* parent = nullptr);
    ~TFormAsociarDocumentos() override;

    // Creates the dialog, runs it modally and frees it.
    static void Asociar(QWidget* parent);

    // Opens the candidates of the current document and stands on the first
    // with its account.
    void FormShow();
    // Associates the selected candidate after asking.
    void kvDBGridAsociadosExpandDblClick();
    void kvBotonAceptarClick();
    void FormClose();
    // A title click: picture columns are refused, any other is kept for
    // re-sorting and its menu pops up (unless `menu` is false).
    void kvDBGridAsociadosExpandTitleButtonClick(const QString& campo, bool menu = true);
    void OrdenarLista(bool ascendente);

    // The document the candidates were opened for.
    int IdDocumento() const { return idDocumento_; }
    QString CampoOrdenacion;

    TkvDBGrid* kvDBGridAsociadosExpand = nullptr;
    QPushButton* kvBotonSalir = nullptr;
    QPushButton* kvBotonAceptar = nullptr;
    QMenu* PopupMenuOrdenar = nullptr;
    QAction* OrdenarelCampoAscendente = nullptr;
    QAction* OrdenarelCampoDescendente = nullptr;

private:
    void CrearControles();
    void PosicionarEnCuenta(const QString& cuenta);
    // The candidates again, on `candidato` when it is still there.
    void ReabrirCandidatos(int candidato);

    int idDocumento_ = 0;
};
