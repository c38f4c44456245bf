/*
 * Helpers without widgets for the folder tree: splitting and matching file masks, ordering names
 * the way people expect, finding the nearest existing folder, and picking browsable mount points
 * out of the kernel's mount table. The name order layers three comparisons so that only identical
 * names tie. The mount parser decodes octal escapes byte by byte before reading UTF-8, and keeps
 * each point once in the order listed.
 */
#include "ShellNombres.h"

#include <QDir>
#include <QFileInfo>

QStringList PartirMascaras(const QString& texto)
{
    QStringList mascaras;
    for (const QString& parte : texto.split(QLatin1Char(';'))) {
        const QString limpia = parte.trimmed();
        if (!limpia.isEmpty())
            mascaras.append(limpia);
    }
    // A text of only ";" or blanks still yields one mask, so matching always has something to
    // test.
    if (mascaras.isEmpty())
        mascaras.append(QStringLiteral("*.*"));
    return mascaras;
}

namespace {

bool igualSinCaso(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

} // namespace

bool CoincideMascara(const QString& nombre, const QString& mascara)
{
    if (mascara == u"*")
        return true;
    if (mascara == u"*.*")
        return nombre.contains(QLatin1Char('.'));
    // Greedy walk that, on a mismatch, goes back to the last "*" and lets it
    // take one character more: linear in practice, and never misses a match.
    qsizetype n = 0, m = 0;
    qsizetype estrella = -1, desdeEstrella = 0;
    // Example with "*.c" against "a.config.c": the star first takes nothing, and each mismatch
    // moves desdeEstrella one further. At n=8 the "." and "c" match, both strings end together,
    // and the result is true.
    while (n < nombre.size()) {
        if (m < mascara.size() && mascara[m] == u'*') {
            estrella = m++;
            desdeEstrella = n;
        } else if (m < mascara.size() &&
                   (mascara[m] == u'?' || igualSinCaso(mascara[m], nombre[n]))) {
            ++m;
            ++n;
        } else if (estrella >= 0) {
            m = estrella + 1;
            n = ++desdeEstrella;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (m < mascara.size() && mascara[m] == u'*')
        ++m;
    return m == mascara.size();
}

bool CoincideMascaras(const QString& nombre, const QStringList& mascaras)
{
    for (const QString& mascara : mascaras) {
        if (CoincideMascara(nombre, mascara))
            return true;
    }
    return false;
}

namespace {

// Case and accents folded away: "Árbol" and "arbol" give the same key.
QString clave(const QString& nombre)
{
    // NFD splits "Á" into "A" plus a combining accent of category Mark_NonSpacing, which the loop
    // drops before case folding.
    const QString descompuesto = nombre.normalized(QString::NormalizationForm_D);
    QString resultado;
    resultado.reserve(descompuesto.size());
    for (const QChar c : descompuesto) {
        if (c.category() != QChar::Mark_NonSpacing)
            resultado.append(c);
    }
    return resultado.toCaseFolded();
}

int signo(qsizetype v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Compares the digit runs starting at i and j by value and moves past them.
int compararNumeros(const QString& a, qsizetype& i, const QString& b, qsizetype& j)
{
    const auto saltarCeros = [](const QString& s, qsizetype& k) {
        // Leading zeros are skipped but the last digit is always kept, so "007" compares as "7"
        // and "0" stays "0".
        while (k + 1 < s.size() && s[k] == u'0' && s[k + 1].isDigit())
            ++k;
    };
    saltarCeros(a, i);
    saltarCeros(b, j);
    qsizetype fa = i, fb = j;
    while (fa < a.size() && a[fa].isDigit())
        ++fa;
    while (fb < b.size() && b[fb].isDigit())
        ++fb;
    // After the zeros, a longer run is the larger number, so "10" beats "9" without reading the
    // digits. Runs of equal length fall back to text order, which for such runs is numeric order.
    int resultado = signo((fa - i) - (fb - j));
    if (resultado == 0)
        resultado =
            signo(QStringView(a).sliced(i, fa - i).compare(QStringView(b).sliced(j, fb - j)));
    i = fa;
    j = fb;
    return resultado;
}

int compararNatural(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            if (const int r = compararNumeros(a, i, b, j))
                return r;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // When one name runs out first, the one with characters left is greater: "ab" sorts before
    // "abc".
    return signo((a.size() - i) - (b.size() - j));
}

} // namespace

int CompararNombres(const QString& a, const QString& b)
{
    // Keys first: "Árbol" and "arbol" tie there, and the raw names then separate them. Natural
    // order treats "a01" and "a1" as equal, so the final plain compare puts "a01" first.
    if (const int r = compararNatural(clave(a), clave(b)))
        return r;
    if (const int r = compararNatural(a, b))
        return r;
    return signo(a.compare(b));
}

QString CarpetaExistenteMasCercana(const QString& ruta)
{
    if (ruta.trimmed().isEmpty())
        return QString();
    // cleanPath removes "." and ".." parts and doubled slashes before the climb.
    QString actual = QDir::cleanPath(QDir::current().absoluteFilePath(ruta));
    while (!QFileInfo(actual).isDir()) {
        const QString padre = QFileInfo(actual).path();
        // At the top, path() returns the path itself, so the loop stops there instead of spinning.
        if (padre == actual)
            return QString();
        actual = padre;
    }
    return actual;
}

namespace {

// "\040" and the like, as the kernel writes blanks, tabs, newlines and "\".
QString decodificarMontaje(const QByteArray& campo)
{
    QByteArray resultado;
    for (qsizetype k = 0; k < campo.size(); ++k) {
        // A backslash with three valid octal digits becomes one byte. Bytes are collected first
        // and decoded as UTF-8 at the end, so escaped pieces of a multibyte name join correctly.
        if (campo[k] == '\\' && k + 3 < campo.size()) {
            bool ok = false;
            const int valor = campo.mid(k + 1, 3).toInt(&ok, 8);
            if (ok) {
                resultado.append(static_cast<char>(valor));
                k += 3;
                continue;
            }
        }
        resultado.append(campo[k]);
    }
    return QString::fromUtf8(resultado);
}

bool visible(const QString& punto)
{
    for (const QLatin1StringView base :
         {QLatin1StringView("/media/"), QLatin1StringView("/run/media/"),
          QLatin1StringView("/mnt/")}) {
        // Only paths strictly below a base count; "/mnt" itself does not start with "/mnt/".
        if (punto.startsWith(base) && punto.size() > base.size())
            return true;
    }
    return false;
}

} // namespace

QStringList PuntosDeMontajeVisibles(const QByteArray& mountinfo)
{
    QStringList puntos;
    for (const QByteArray& linea : mountinfo.split('\n')) {
        // id, parent id, device, root, mount point, ...
        const QList<QByteArray> campos = linea.split(' ');
        // Short lines, such as the empty piece after the final newline, are skipped.
        if (campos.size() < 5)
            continue;
        const QString punto = decodificarMontaje(campos[4]);
        // A point mounted more than once appears once, at its first position.
        if (visible(punto) && !puntos.contains(punto))
            puntos.append(punto);
    }
    return puntos;
}
