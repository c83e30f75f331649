/*
 * Turns a failed page load or picture fetch into one short message for the user, empty when
 * nothing failed. Page messages check the transport failure first, then an HTTP status of 400 or
 * more, and otherwise say the page held nothing. Picture messages use picture_fault's
 * classification, and transfer failures without picture-specific wording reuse the page messages.
 */
#include "app/page_messages.h"

#include "browse/fetched_picture.h"

namespace lumikko {

QString page_failure_message(const PageLoad& load, PageKind kind) {
    if (!page_load_failed(load))
        return {};
    switch (load.failure) {
    case FetchFailure::cannot_connect:
        return QStringLiteral("无法连接到网站");
    case FetchFailure::timed_out:
        return QStringLiteral("连接超时");
    case FetchFailure::too_slow:
        return QStringLiteral("网站太慢，这一页没能载入");
    case FetchFailure::cut_short:
        return QStringLiteral("连接中断，这一页没有完整收到");
    case FetchFailure::over_cap:
        return QStringLiteral("这一页太大，无法载入");
    case FetchFailure::url_refused:
        return kind == PageKind::album ? QStringLiteral("这个相册的地址无法打开")
                                       : QStringLiteral("这一页的地址无法打开");
    case FetchFailure::stopped:
        return QStringLiteral("载入已停止");
    case FetchFailure::not_started:
        return QStringLiteral("程序无法发出请求");
    case FetchFailure::none:
        break;
    }
    // Reached only with no transport failure: status 404 gives "网站返回错误 404".
    if (load.status >= 400)
        return QStringLiteral("网站返回错误 %1").arg(load.status);
    // A failed load with status below 400 was read but held nothing wanted: avatars on an album
    // page, albums on a list page.
    return kind == PageKind::album ? QStringLiteral("这一页没有找到头像")
                                   : QStringLiteral("这一页没有找到相册");
}

QString picture_fault_message(const FetchResult& fetched) {
    switch (picture_fault(fetched)) {
    case PictureFault::none:
        return {};
    case PictureFault::status:
        return QStringLiteral("网站回答 %1").arg(fetched.status);
    case PictureFault::format:
        return QStringLiteral("网站给的不是图片");
    case PictureFault::transfer:
        // Transfer faults are worded from fetched.failure in the second switch.
        break;
    }
    switch (fetched.failure) {
    case FetchFailure::cut_short:
        return QStringLiteral("连接中断，图片不完整");
    case FetchFailure::over_cap:
        return QStringLiteral("图片超过 16 MB");
    case FetchFailure::url_refused:
        return QStringLiteral("图片的地址无法打开");
    default:
        // The same words as a page that did not come.
        return page_failure_message(PageLoad{fetched.failure, fetched.status, 0}, PageKind::album);
    }
}

} // namespace lumikko
