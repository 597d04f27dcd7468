#pragma once

#include "platform/PasteboardItem.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class QMimeData;

namespace plim {

// How the pasteboard's type identifiers travel through the X11 clipboard, which holds one set of
// MIME-typed targets instead of a list of items:
//
//   "public.utf8-plain-text"   text/plain (UTF-8; "text/plain;charset=utf-8" read first)
//   "public.html"              text/html
//   "public.url"               a non-file entry of text/uri-list
//   "public.file-url"          each file entry of text/uri-list, one item per file
//   "public.png" / "public.jpeg" / "public.tiff" / "public.heic"
//                              image/png / image/jpeg / image/tiff / image/heic
//   anything else              a MIME type of the same name (the own marker
//                              "app.plim.Plim.self-write", the privacy markers, …)
//
// Writing merges items into one content: all their URLs into one text/uri-list (files first, in
// item order), their plain texts joined by line feeds, and for every other type the data of the
// first item that has it. Reading splits a text/uri-list with several files back into one item
// per file. Pure functions; any thread.
class X11PasteboardTypes {
public:
    X11PasteboardTypes() = delete;

    // The MIME type that carries `typeIdentifier`.
    static QString mimeType(const QString& typeIdentifier);

    // The type identifier that an X11 target of `mimeType` is read as; none for the protocol's
    // own targets (TARGETS, MULTIPLE, …) and for conversions the toolkit adds by itself.
    static std::optional<QString> typeIdentifier(const QString& mimeType);

    // The targets and their data for the merged content of `items`, in order.
    static QList<std::pair<QString, QByteArray>> merged(const QList<PasteboardItem>& items);

    // The entries of a text/uri-list (CR LF or LF separated; comment lines skipped), as written.
    static QStringList uriListEntries(const QByteArray& uriList);

    // The X targets to ask the owner for, best first, to read `typeIdentifier` from content
    // that offers it as the MIME format `format` (as the toolkit lists it). Plain text is asked
    // for as UTF-8 first, then in the legacy text targets.
    static QStringList selectionTargets(const QString& typeIdentifier, const QString& format);

    // The data of `typeIdentifier` from what the owner gave with the type `replyType`, as the
    // pasteboard carries it: plain text in UTF-8 (Latin-1 STRING converted, a trailing NUL
    // dropped), HTML that a browser wrote in UTF-16 in UTF-8, everything else as it came. None
    // for text in an encoding this program does not read (COMPOUND_TEXT).
    static std::optional<QByteArray> fromSelection(
        const QString& typeIdentifier, const QByteArray& replyType, const QByteArray& data);

    // How another program's content reads as items: the formats it offers, in order, and its
    // text/uri-list when it has one.
    struct ItemLayout {
        QStringList types; // type identifiers, in target order, each once
        // Where each type's data comes from: a MIME format to fetch, or data known already.
        QMap<QString, QString> formats;
        QMap<QString, QByteArray> known;
    };
    static QList<ItemLayout> layout(const QStringList& formats, const std::optional<QByteArray>& uriList);
};

} // namespace plim
