#pragma once
// WebAccessManager: fetches the maker's web-service documents (the region list, the announcements and the
// login-server address) on its first frame, keeps each as raw text and raises it to the scripts as an
// event. A failing fetch is retried once at once, silently; a second failure shows the UI root's dialog.
// Created on first use by the scripts (CS.WebAccessManager.instance). Main thread only.
#include <string>

#include "platform/core/routine.h"
#include "shell/singleton.h"

class WebAccessManager : public Singleton<WebAccessManager> {
public:
    enum class Document { Region, Announce, LoginUrl };

    std::string GetRegion();
    std::string GetAnnounce() const { return m_announce; }
    std::string GetLoginUrl();

    // Starts one fetch of the document (the routines of the first frame and the dialogs' retries).
    void StartFetch(Document document);
    bool retrying(Document document) const;

protected:
    void Update() override;

private:
    platform::Routine Fetch(Document document);
    std::string& Text(Document document);
    bool& Retry(Document document);

    std::string m_announce;
    std::string m_region;
    std::string m_loginUrl;
    bool m_retryAnnounce = false;
    bool m_retryRegion = false;
    bool m_retyLoginUrl = false;
    bool m_Started = false;
};
