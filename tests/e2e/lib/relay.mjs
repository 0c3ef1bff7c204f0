// The relay double as a process: a loopback relay that lives as long as the test.
import { LineProcess } from './process.mjs';
import { relayBinary } from './paths.mjs';

// Resolves once the relay listens; `url` is its base address with a slash at the end.
export async function startRelay() {
  const relay = new LineProcess('relay', relayBinary, []);
  const [, url] = await relay.waitForLine(/^RELAY (http:\/\/127\.0\.0\.1:\d+\/)$/, { timeoutMs: 10000 });
  relay.url = url;
  return relay;
}
