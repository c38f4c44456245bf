/*
 * Keeps up to two labels, each with its saved palette and font. Resaltar saves each label's look
 * and turns it red and bold; Restaurar puts back what was saved. The resaltada flag pairs the two
 * calls, so a second Resaltar cannot overwrite the saved look with the red bold one.
 */
#include "kvEtiquetas.h"

void TkvEtiquetas::poner(int cual, QLabel* etiqueta)
{
    Guardada& g = etiquetas_[cual];
    if (g.etiqueta == etiqueta)
        return;
    // Only a different label clears the saved state; giving the same label again keeps it, so a
    // highlight in progress can still be undone.
    g = Guardada{};
    g.etiqueta = etiqueta;
}

void TkvEtiquetas::Resaltar()
{
    if (!resaltar_)
        return;
    for (Guardada& g : etiquetas_) {
        // A label already highlighted is skipped, so its saved look stays the one it had before.
        if (!g.etiqueta || g.resaltada)
            continue;
        QLabel& e = *g.etiqueta;
        // Whether the label had a colour and font of its own or inherited them
        // decides how they are given back.
        g.paletaPropia = e.testAttribute(Qt::WA_SetPalette);
        g.paleta = e.palette();
        g.fuentePropia = e.testAttribute(Qt::WA_SetFont);
        g.fuente = e.font();
        QPalette roja = e.palette();
        roja.setColor(QPalette::WindowText, Qt::red);
        e.setPalette(roja);
        QFont negrita = e.font();
        negrita.setBold(true);
        e.setFont(negrita);
        g.resaltada = true;
    }
}

void TkvEtiquetas::Restaurar()
{
    for (Guardada& g : etiquetas_) {
        if (!g.resaltada)
            continue;
        // The flag is cleared even when the label has gone away.
        g.resaltada = false;
        if (!g.etiqueta)
            continue;
        QLabel& e = *g.etiqueta;
        // A palette the label only inherited is replaced by an empty QPalette, which sets nothing
        // of its own.
        e.setPalette(g.paletaPropia ? g.paleta : QPalette());
        if (quitaNegrita_ && g.fuente.bold()) {
            QFont sinNegrita = g.fuente;
            sinNegrita.setBold(false);
            e.setFont(sinNegrita);
        } else {
            e.setFont(g.fuentePropia ? g.fuente : QFont());
        }
    }
}
