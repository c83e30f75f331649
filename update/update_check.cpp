#include "update/update_check.h"

#include "net/http.h"
#include "net/origins.h"
#include "text/encoding.h"
#include "work/jobs.h"

#include <QUrl>

namespace lumikko {

UpdateNotice read_update_notice(std::stop_token stop) {
    // A stored post or notice is always checked with the forum first: a new
    // version must be seen at the first start after it is out.
    const Text post = body_to_text(fetch_page(forum_origin + "/viewthread.php?tid=6&extra=page%3D1",
                                              stop, CacheUse::revalidate)
                                       .body);
    const Text attachment = text_between(post, "attachment.php?aid=", "\" target=");
    // The notice is written in GBK; it is turned into our UTF-8 as it arrives.
    const Text notice = gbk_to_utf8(body_to_text(
        fetch_page(forum_origin + "/attachment.php?aid=" + attachment, stop, CacheUse::revalidate)
            .body));
    return {text_between(notice, "版本[", "]"), text_between(notice, "地址[", "]")};
}

bool is_usable_download_address(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool should_update(const UpdateNotice& notice, std::string_view own_version) {
    return !notice.version.empty() && notice.version != own_version &&
           is_usable_download_address(notice.address);
}

void check_for_update(QObject* context, std::function<void(UpdateNotice)> done) {
    run_job<UpdateNotice>(context, "read the update notice", read_update_notice, std::move(done));
}

} // namespace lumikko
