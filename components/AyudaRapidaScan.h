#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QTextBrowser;

// One line of the item search's quick help.
enum class TipoLineaAyuda
{
    Vacia,
    Titulo, // bold
    Texto
};
struct LineaAyuda
{
    int blancos = 0;
    QString texto;
    TipoLineaAyuda tipo = TipoLineaAyuda::Vacia;
};
// The help text, line by line.
QList<LineaAyuda> LineasAyudaRapidaScan();

// A short fixed help text in a modal window; Esc closes it and a link opens
// with the desktop's program for it.
class TFormAyudaRapidaScan : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAyudaRapidaScan(QWidget* parent = nullptr);

    void setTitulo(const QString& titulo);
    // Appends one line in the help's font, bold or not, in black.
    void AnadirLinea(const QString& texto, bool negrita);
    // Caption, band, width and the whole text of the item search's help.
    void PrepararAyudaArticulos();

    QTextBrowser* Texto() const { return texto_; }
    QLabel* Banda() const { return banda_; }

private:
    QLabel* banda_ = nullptr;
    QTextBrowser* texto_ = nullptr;
    bool primera_ = true;
};
