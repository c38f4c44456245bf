#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QPdfDocument;
class QPdfView;
class QSpinBox;

// The program's manual viewer: a window of its own on QtPdf, one per process,
// opened at a page and brought to the front by every later call.
class TFormVisorAyuda : public QWidget
{
    Q_OBJECT

public:
    explicit TFormVisorAyuda(QWidget* parent = nullptr);
    ~TFormVisorAyuda() override;

    // Loads the file unless it is the one shown and goes to the page (from 1;
    // past the end, the last). Throws ELegajario when the file cannot be read.
    void Abrir(const QString& fichero, int pagina);
    QString Fichero() const { return fichero_; }
    int Pagina() const; // from 1
    int Paginas() const;

    // The one window: created when missing, shown maximised and raised.
    static TFormVisorAyuda* Mostrar(const QString& fichero, int pagina);
    static TFormVisorAyuda* Instancia();

private:
    void CrearControles();
    void IrAPagina(int pagina);
    void ActualizarPagina(int pagina);

    QString fichero_;
    QPdfDocument* documento_ = nullptr;
    QPdfView* vista_ = nullptr;
    QSpinBox* pagina_ = nullptr;
    QLabel* total_ = nullptr;
};
