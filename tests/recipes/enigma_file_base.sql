-- A small ENiGMA½ file base, db/file.sqlite3, for the README's recipe (tests/recipes/).
-- The tables the recipe reads, column for column as ENiGMA½ 0.1.0-beta creates them in
-- NuSkooler/enigma-bbs core/database.js (DB_INIT_TABLE.file); the meta names and their forms
-- as core/file_entry.js writes them (FILE_WELL_KNOWN_META: byte_size, dl_count,
-- upload_by_username), upload_timestamp as core/database.js getISOTimestampString formats it
-- (the board's local time and its offset), ratings of 0 to 5 as core/file_area_list.js shows
-- them, and the system's own areas as core/file_base_area.js names them (WellKnownAreaTags).
CREATE TABLE file (
    file_id                 INTEGER PRIMARY KEY,
    area_tag                VARCHAR NOT NULL,
    file_sha256             VARCHAR NOT NULL,
    file_name,
    storage_tag             VARCHAR NOT NULL,
    storage_tag_rel_path    VARCHAR DEFAULT NULL,
    desc,
    desc_long,
    upload_timestamp        DATETIME NOT NULL
);
CREATE TABLE file_meta (
    file_id         INTEGER NOT NULL,
    meta_name       VARCHAR NOT NULL,
    meta_value      VARCHAR NOT NULL,
    UNIQUE(file_id, meta_name, meta_value),
    FOREIGN KEY(file_id) REFERENCES file(file_id) ON DELETE CASCADE
);
CREATE TABLE file_user_rating (
    file_id         INTEGER NOT NULL,
    user_id         INTEGER NOT NULL,
    rating          INTEGER NOT NULL,
    UNIQUE(file_id, user_id),
    FOREIGN KEY(file_id) REFERENCES file(file_id) ON DELETE CASCADE
);

-- A FILE_ID.DIZ read at upload: CR LF line ends, a tab and a backslash inside; a README in
-- desc_long beside it, which the recipe leaves for desc. Two ratings, 4 and 5: shown as 5.
INSERT INTO file VALUES (1, 'retro_pc', 'a1', 'PKZ204G.EXE', 'retro_pc', NULL,
    'PKZIP 2.04g, the archiver' || char(13) || char(10) || 'Tab:' || char(9) || 'here, path C:\DOS',
    'The whole README', '2024-02-28T10:15:00.000+01:00');
INSERT INTO file_meta VALUES (1, 'byte_size', '202574'), (1, 'dl_count', '311'),
    (1, 'upload_by_username', 'Jürgen');
INSERT INTO file_user_rating VALUES (1, 7, 4), (1, 8, 5);

-- No FILE_ID.DIZ: the NFO in desc_long stands in, its lines ending in LF and in a lone CR.
-- No uploader and no rating; a count as the better-sqlite3 binding once wrote it ('0.0').
INSERT INTO file VALUES (2, 'retro_pc', 'a2', 'README.1ST', 'retro_pc', NULL, '',
    'Read me first' || char(10) || 'second line' || char(13) || 'third line',
    '2024-02-29T08:00:00.000+01:00');
INSERT INTO file_meta VALUES (2, 'byte_size', '1200'), (2, 'dl_count', '0.0');

-- Uploaded late in the evening west of Greenwich: listed on the board's own day.
INSERT INTO file VALUES (3, 'demoscene', 'a3', 'SECOND_REALITY.ZIP', 'demos', NULL,
    'Future Crew, Assembly 1993', NULL, '2024-03-01T23:30:00.000-05:00');
INSERT INTO file_meta VALUES (3, 'byte_size', '1604096'), (3, 'dl_count', '12'),
    (3, 'upload_by_username', 'Nina');
INSERT INTO file_user_rating VALUES (3, 7, 3);

-- An area the recipe gives no title: listed under its tag.
INSERT INTO file VALUES (4, 'uploads', 'a4', 'NEWFILE.ZIP', 'uploads', NULL, 'Just in', NULL,
    '2024-03-02T12:00:00.000+00:00');
INSERT INTO file_meta VALUES (4, 'byte_size', '42'), (4, 'dl_count', '1');

-- A batch made for a web download: the system's own area, never listed.
INSERT INTO file VALUES (5, 'system_temporary_download', 'a5', 'BATCH.ZIP', 'temp', NULL,
    'temporary', NULL, '2024-03-02T12:00:00.000+00:00');
INSERT INTO file_meta VALUES (5, 'byte_size', '9999'), (5, 'dl_count', '0');
