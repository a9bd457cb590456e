import type { ChangeEvent, Dispatch, SetStateAction } from "react";
import { Badge, Button, CopyButton, FileButton, FilePicker, SettingsRow, TextArea, TextInput } from "../kit";
import { CheckIcon } from "../kit/icons";
import type { AppleAdsGeneratedKey } from "../native/types/ads";
import { FileKeyIcon } from "./icons";

// The rows of the two ad-network forms in the settings view; the view holds their state and runs
// their connections.

export interface GoogleAdsInput {
  label: string;
  developerToken: string;
  oauthClientJson: string;
}

export interface ManualClient {
  clientId: string;
  clientSecret: string;
}

export function GoogleAdsFields({
  input,
  setInput,
  oauthFileName,
  onChooseClient,
  manualClient,
  onTypeClient,
}: {
  input: GoogleAdsInput;
  setInput: Dispatch<SetStateAction<GoogleAdsInput>>;
  oauthFileName: string;
  onChooseClient: (event: ChangeEvent<HTMLInputElement>) => void;
  manualClient: ManualClient;
  onTypeClient: (pair: ManualClient) => void;
}) {
  return (
    <>
      <SettingsRow label="Name">
        <TextInput aria-label="Name" value={input.label} onChange={(e) => setInput((v) => ({ ...v, label: e.target.value }))} />
      </SettingsRow>
      <SettingsRow label="Developer token" hint="The 22-character token of your manager account.">
        <TextInput
          aria-label="Developer token"
          type="password"
          autoComplete="off"
          value={input.developerToken}
          onChange={(e) => setInput((v) => ({ ...v, developerToken: e.target.value }))}
        />
      </SettingsRow>
      <SettingsRow label="OAuth client" hint="The Desktop OAuth client JSON from Google Cloud.">
        <div data-testid="google-oauth-client-file">
          <FilePicker
            accept=".json,application/json"
            placeholder="Choose .json file"
            icon={<FileKeyIcon />}
            fileName={oauthFileName}
            onChange={onChooseClient}
          />
        </div>
      </SettingsRow>
      <SettingsRow label="Client ID" hint="Or enter the OAuth client by hand.">
        <TextInput
          aria-label="Client ID"
          autoComplete="off"
          placeholder="….apps.googleusercontent.com"
          value={manualClient.clientId}
          onChange={(e) => onTypeClient({ ...manualClient, clientId: e.target.value })}
        />
      </SettingsRow>
      <SettingsRow label="Client secret">
        <TextInput
          aria-label="Client secret"
          type="password"
          autoComplete="off"
          value={manualClient.clientSecret}
          onChange={(e) => onTypeClient({ ...manualClient, clientSecret: e.target.value })}
        />
      </SettingsRow>
    </>
  );
}

export interface AppleAdsInput {
  label: string;
  clientId: string;
  teamId: string;
  keyId: string;
}

export function AppleAdsFields({
  input,
  setInput,
  pendingKey,
  keyFileName,
  onGenerate,
  onChooseKey,
}: {
  input: AppleAdsInput;
  setInput: Dispatch<SetStateAction<AppleAdsInput>>;
  pendingKey: AppleAdsGeneratedKey | null;
  keyFileName: string;
  onGenerate: () => void;
  onChooseKey: (event: ChangeEvent<HTMLInputElement>) => void;
}) {
  return (
    <>
      <SettingsRow label="Key" hint="Generate a new key, or use one you already have.">
        <div className="tv-row tv-gap-sm">
          <Button variant="secondary" size="sm" onClick={onGenerate}>
            <FileKeyIcon size={14} /> Generate key
          </Button>
          <span className="tv-muted">or</span>
          <FileButton className="tv-link-btn" accept=".pem,.p8,.key" inputTestId="apple-ads-key-file" onChange={onChooseKey}>
            use existing key
          </FileButton>
          {keyFileName && (
            <Badge tone="green">
              <CheckIcon size={12} /> {keyFileName}
            </Badge>
          )}
        </div>
      </SettingsRow>
      {pendingKey && (
        <SettingsRow label="Public key" hint="Paste it in Apple Ads under Account Settings, API.">
          <div className="tv-row tv-gap-sm">
            <TextArea aria-label="Public key" readOnly rows={4} style={{ fontFamily: "monospace" }} value={pendingKey.publicKeyPem} />
            <CopyButton text={pendingKey.publicKeyPem} size="sm" />
          </div>
        </SettingsRow>
      )}
      <SettingsRow label="Name">
        <TextInput aria-label="Name" value={input.label} onChange={(e) => setInput((v) => ({ ...v, label: e.target.value }))} />
      </SettingsRow>
      <SettingsRow label="Client ID" hint="Shown by Apple after you upload the public key.">
        <TextInput
          aria-label="Client ID"
          autoComplete="off"
          placeholder="SEARCHADS.…"
          value={input.clientId}
          onChange={(e) => setInput((v) => ({ ...v, clientId: e.target.value }))}
        />
      </SettingsRow>
      <SettingsRow label="Team ID">
        <TextInput
          aria-label="Team ID"
          autoComplete="off"
          placeholder="SEARCHADS.…"
          value={input.teamId}
          onChange={(e) => setInput((v) => ({ ...v, teamId: e.target.value }))}
        />
      </SettingsRow>
      <SettingsRow label="Key ID">
        <TextInput aria-label="Key ID" autoComplete="off" value={input.keyId} onChange={(e) => setInput((v) => ({ ...v, keyId: e.target.value }))} />
      </SettingsRow>
    </>
  );
}
