#pragma once

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

// The area of the main window in which the child windows are embedded. Besides
// showing a window (filling the area or centred in it) and destroying one, it
// keeps the stack of its windows in the order they were last shown, so that
// closing the top one brings back the one shown before it. Windows are held
// through QPointer: one destroyed elsewhere is dropped, never touched.
class TkvFormContainer : public QWidget
{
    Q_OBJECT

public:
    // The placement byte of MostrarFormulario.
    enum Alineacion
    {
        AlineacionCentrada = 2, // keeps its size, centred
        AlineacionCliente = 3   // fills the area
    };

    explicit TkvFormContainer(QWidget* parent = nullptr);
    ~TkvFormContainer() override;

    // Embeds the window when it is not yet, shows it in place of the one on
    // show (which stays alive, hidden), puts it on top of the stack and gives
    // it the focus. `opcion` is the platform's first option byte: always 0.
    void MostrarFormulario(QWidget* ventana, int opcion = 0, int alineacion = AlineacionCliente);
    // Takes the window off the stack and, when the container holds it,
    // destroys it (after the event that asked for it has been handled).
    void QuitarFormulario(QWidget* ventana);
    // The window on top of the stack, or none.
    QWidget* FormularioActivo() const;

    // The stack, oldest first.
    QList<QWidget*> Pila() const;
    // The windows the container holds, shown or not, in the order they came.
    QList<QWidget*> Formularios() const;
    bool ContieneFormulario(const QWidget* ventana) const;
    QWidget* FormularioVisible() const { return visible_; }
    // Destroys every window it holds, the last first, and empties the stack.
    void QuitarTodos();

    // A widget of the background (an information text) kept at the top right,
    // under every window; it is not one of the container's windows.
    void setInformacion(QWidget* informacion);

    // The background, stretched over the whole area. `dibujar` makes it when
    // the container is first painted: one that is never shown (an unattended
    // run) makes none.
    void setFondo(std::function<QPixmap()> dibujar);

    // The least the window on show needs (its minimum, or its size when it
    // keeps one), so that an area smaller than that scrolls instead of
    // squeezing the window.
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    struct Entrada
    {
        QPointer<QWidget> ventana;
        int alineacion;
        QPointer<QWidget> foco; // its control that had the focus last
    };
    void podar() const;
    Entrada* entrada(const QWidget* ventana) const;
    void ocultarLasDemas();
    void colocar();
    void colocarInformacion();
    void enfocar(QWidget& ventana, QWidget* foco);
    void destruir(QWidget& ventana);

    mutable QList<Entrada> pila_;
    QPointer<QWidget> visible_;
    int alineacionVisible_ = AlineacionCliente;
    std::function<QPixmap()> dibujarFondo_;
    QPixmap fondo_;
    QPointer<QWidget> informacion_;
};
