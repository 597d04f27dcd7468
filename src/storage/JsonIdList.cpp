/*
 * Joins the ids as plain decimal numbers, without spaces; an empty vector gives "[]", which
 * json_each() reads as no rows.
 */
#include "storage/JsonIdList.h"

namespace plim {

QString jsonIdList(const std::vector<std::int64_t>& ids)
{
    QString list;
    list.reserve(qsizetype(ids.size()) * 8 + 2);
    list += u'[';
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) {
            list += u',';
        }
        list += QString::number(ids[i]);
    }
    list += u']';
    return list;
}

} // namespace plim
