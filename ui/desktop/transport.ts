/**
 * How the page's calls reach the native core: a POST to the page's own origin,
 * `/__ipc/<percent-encoded command>`, answered with HTTP 200 and `{"ok": value}` or `{"err": error}`.
 */
export interface Transport {
  /** Sends one call; resolves with the decoded answer body (whatever shape it has). */
  post(command: string, body: string | Uint8Array, headers: Record<string, string>): Promise<unknown>;
}

export const channelPath = "/__ipc/";

export const fetchTransport: Transport = {
  async post(command, body, headers) {
    const response = await fetch(channelPath + encodeURIComponent(command), {
      method: "POST",
      headers,
      body: body as BodyInit,
    });
    return response.json();
  },
};
